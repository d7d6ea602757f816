package java.applet;

import java.awt.Dimension;
import java.awt.GraphicsEnvironment;
import java.awt.HeadlessException;
import java.awt.IllegalComponentStateException;
import java.awt.Image;
import java.awt.Panel;
import java.io.IOException;
import java.io.ObjectInputStream;
import java.net.MalformedURLException;
import java.net.URL;
import java.util.Locale;
import javax.accessibility.AccessibleContext;
import javax.accessibility.AccessibleRole;
import javax.accessibility.AccessibleState;
import javax.accessibility.AccessibleStateSet;

/**
 * A small program shown inside another one: a panel whose page, parameters and context come
 * from its stub, and which the program showing it drives through init, start, stop and destroy.
 */
@Deprecated(since = "9", forRemoval = true)
@SuppressWarnings("removal")
public class Applet extends Panel
{
    private static final long serialVersionUID = 1L;

    private transient AppletStub stub;

    /** Throws HeadlessException where there is no screen to show an applet on. */
    public Applet() throws HeadlessException
    {
        if (GraphicsEnvironment.isHeadless()) {
            throw new HeadlessException();
        }
    }

    private void readObject(ObjectInputStream in)
        throws ClassNotFoundException, IOException, HeadlessException
    {
        if (GraphicsEnvironment.isHeadless()) {
            throw new HeadlessException();
        }
        in.defaultReadObject();
    }

    /** Set by the program that shows the applet, before init(). */
    public final void setStub(AppletStub stub) { this.stub = stub; }

    public boolean isActive() { return stub != null && stub.isActive(); }

    public URL getDocumentBase() { return stub == null ? null : stub.getDocumentBase(); }

    public URL getCodeBase() { return stub == null ? null : stub.getCodeBase(); }

    public String getParameter(String name)
    {
        return stub == null ? null : stub.getParameter(name);
    }

    public AppletContext getAppletContext()
    {
        return stub == null ? null : stub.getAppletContext();
    }

    /** Resizes the applet and asks the program showing it to make room. */
    @SuppressWarnings("deprecation") // Component.setSize ends here through resize
    public void resize(int width, int height)
    {
        Dimension now = getSize();
        if (now.width != width || now.height != height) {
            super.resize(width, height);
            if (stub != null) {
                stub.appletResize(width, height);
            }
        }
    }

    public void resize(Dimension d) { resize(d.width, d.height); }

    /** An applet lays itself out: a change inside it goes no further up. */
    @Override public boolean isValidateRoot() { return true; }

    public void showStatus(String msg)
    {
        AppletContext context = getAppletContext();
        if (context != null) {
            context.showStatus(msg);
        }
    }

    public Image getImage(URL url)
    {
        AppletContext context = getAppletContext();
        return context == null ? null : context.getImage(url);
    }

    /** The picture at name, relative to url; null when the two make no address. */
    public Image getImage(URL url, String name)
    {
        try {
            return getImage(new URL(url, name));
        } catch (MalformedURLException e) {
            return null;
        }
    }

    /** A sound that any program may play; its data is read when it is first played. */
    public static final AudioClip newAudioClip(URL url) { return new SampledAudioClip(url); }

    public AudioClip getAudioClip(URL url)
    {
        AppletContext context = getAppletContext();
        return context == null ? null : context.getAudioClip(url);
    }

    public AudioClip getAudioClip(URL url, String name)
    {
        try {
            return getAudioClip(new URL(url, name));
        } catch (MalformedURLException e) {
            return null;
        }
    }

    /** Author, version and copyright, for applets that say; null here. */
    public String getAppletInfo() { return null; }

    /** The applet's own locale, else the default one (never an exception). */
    @Override public Locale getLocale()
    {
        try {
            return super.getLocale();
        } catch (IllegalComponentStateException e) {
            return Locale.getDefault();
        }
    }

    /** Name, type and description of each parameter, for applets that say; null here. */
    public String[][] getParameterInfo() { return null; }

    public void play(URL url)
    {
        AudioClip clip = getAudioClip(url);
        if (clip != null) {
            clip.play();
        }
    }

    public void play(URL url, String name)
    {
        AudioClip clip = getAudioClip(url, name);
        if (clip != null) {
            clip.play();
        }
    }

    /** Called once, after the applet is loaded and before it is first started. */
    public void init() {}

    /** Called after init() and whenever the applet is shown again. */
    public void start() {}

    /** Called when the applet is no longer shown, and before destroy(). */
    public void stop() {}

    /** Called once, when the applet is put away for good. */
    public void destroy() {}

    @Override public AccessibleContext getAccessibleContext()
    {
        if (accessibleContext == null) {
            accessibleContext = new AccessibleApplet();
        }
        return accessibleContext;
    }

    /** Accessibility of an applet: a frame, and active. */
    protected class AccessibleApplet extends AccessibleAWTPanel
    {
        private static final long serialVersionUID = 1L;

        protected AccessibleApplet() {}

        @Override public AccessibleRole getAccessibleRole() { return AccessibleRole.FRAME; }

        @Override public AccessibleStateSet getAccessibleStateSet()
        {
            AccessibleStateSet states = super.getAccessibleStateSet();
            states.add(AccessibleState.ACTIVE);
            return states;
        }
    }
}
