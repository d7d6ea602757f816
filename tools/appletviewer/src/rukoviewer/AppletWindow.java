package rukoviewer;

import java.applet.Applet;
import java.applet.AppletContext;
import java.applet.AppletStub;
import java.applet.AudioClip;
import java.awt.BorderLayout;
import java.awt.Dimension;
import java.awt.EventQueue;
import java.awt.Frame;
import java.awt.Image;
import java.awt.Label;
import java.awt.Panel;
import java.awt.Toolkit;
import java.awt.event.WindowAdapter;
import java.awt.event.WindowEvent;
import java.io.IOException;
import java.io.InputStream;
import java.lang.reflect.InvocationTargetException;
import java.net.MalformedURLException;
import java.net.URL;
import java.net.URLClassLoader;
import java.util.ArrayList;
import java.util.Collections;
import java.util.Enumeration;
import java.util.Iterator;
import java.util.List;
import java.util.Objects;

/** The window of one applet tag, and the applet's stub and context. */
@SuppressWarnings("removal") // the Applet API is what this program shows
final class AppletWindow extends Frame implements AppletStub, AppletContext
{
    private static final long serialVersionUID = 1L;

    private final transient Viewer.Page page;
    private final transient AppletTag tag;
    private final Label status = new Label(" ");
    private transient URL codeBase;
    private Applet applet;
    private volatile boolean active;
    private String lastReported;

    AppletWindow(Viewer.Page page, AppletTag tag)
    {
        super("Applet Viewer: " + tag.code());
        this.page = page;
        this.tag = tag;
        page.windows.add(this);
        setLayout(new BorderLayout());
        add(status, BorderLayout.SOUTH);
        addWindowListener(new WindowAdapter() {
            @Override public void windowClosing(WindowEvent e)
            {
                close();
            }
        });
    }

    String className() { return tag.className(); }

    private String label() { return tag.code(); }

    private int size(String name, int fallback)
    {
        int value = tag.size(name);
        if (value > 0) {
            return value;
        }
        String written = tag.attribute(name);
        Viewer.warn(label() + ": " +
                    (written == null ? "no " + name
                                     : name + " \"" + written + "\" is not a positive number") +
                    "; using " + fallback);
        return fallback;
    }

    /** Loads the applet, shows the window, then init and start. */
    void open(int index)
    {
        Dimension size = new Dimension(size("width", AppletTag.DEFAULT_WIDTH),
                                       size("height", AppletTag.DEFAULT_HEIGHT));
        String problem = load();
        if (applet != null) {
            applet.setStub(this);
            applet.setPreferredSize(size);
            add(applet, BorderLayout.CENTER);
        } else {
            Panel empty = new Panel();
            empty.setPreferredSize(size);
            add(empty, BorderLayout.CENTER);
        }
        pack();
        setLocation(30 * index, 30 * index);
        setVisible(true);
        if (applet == null) {
            showFailure(problem);
            return;
        }
        try {
            applet.init();
        } catch (Throwable t) {
            report("init", t);
            return;
        }
        validate();
        try {
            active = true;
            applet.start();
        } catch (Throwable t) {
            report("start", t);
        }
    }

    /** Null when the applet was made, else the reason it was not. */
    private String load()
    {
        String name = className();
        try {
            String base = tag.attribute("codebase");
            URL folder = new URL(page.documentBase, ".");
            codeBase =
                base == null || base.isBlank()
                    ? folder
                    : new URL(folder, base.trim().endsWith("/") ? base.trim() : base.trim() + "/");
            List<URL> archives = new ArrayList<>();
            String archive = tag.attribute("archive");
            if (archive != null) {
                for (String jar : archive.split(",")) {
                    if (!jar.isBlank()) {
                        archives.add(new URL(codeBase, jar.trim()));
                    }
                }
            }
            if (!Viewer.isLocal(codeBase) || !archives.stream().allMatch(Viewer::isLocal)) {
                return "load: code base or archive is not local: " + Viewer.NOT_LOCAL;
            }
            URLClassLoader loader = page.loaderFor(codeBase, archives);
            Viewer.loaderCreated(loader.getName(), this);
            Class<?> type = Class.forName(name, true, loader);
            if (!Applet.class.isAssignableFrom(type)) {
                return "load: " + name +
                    " is not an applet (it does not extend java.applet.Applet)";
            }
            applet = (Applet)type.getConstructor().newInstance();
            return null;
        } catch (MalformedURLException e) {
            return "load: bad codebase or archive: " + e.getMessage();
        } catch (ClassNotFoundException e) {
            return "load: class " + name + " not found in " + codeBase;
        } catch (NoSuchMethodException e) {
            return "load: " + name + " has no public constructor without arguments";
        } catch (InvocationTargetException e) {
            return "load: " + name + " could not be created: " + e.getCause();
        } catch (ExceptionInInitializerError e) {
            return "load: " + name + " could not be initialised: " + e.getCause();
        } catch (LinkageError | ReflectiveOperationException | SecurityException e) {
            return "load: " + name + ": " + e;
        }
    }

    private void showFailure(String message)
    {
        status.setText(message);
        Viewer.warn(label() + ": " + message);
    }

    /**
     * An exception from the applet: one line in the status line and on stderr; the window stays.
     */
    void report(String phase, Throwable t)
    {
        String message = (phase == null ? "" : phase + ": ") + t;
        EventQueue.invokeLater(() -> status.setText(message));
        synchronized (this) {
            if (Objects.equals(message, lastReported)) {
                return;
            }
            lastReported = message;
        }
        Viewer.warn(label() + ": " + message);
    }

    private void close()
    {
        if (applet != null) {
            try {
                active = false;
                applet.stop();
            } catch (Throwable t) {
                report("stop", t);
            }
            try {
                applet.destroy();
            } catch (Throwable t) {
                report("destroy", t);
            }
        }
        page.windows.remove(this);
        dispose();
        Viewer.closed(this);
    }

    // AppletStub

    @Override public boolean isActive() { return active; }

    @Override public URL getDocumentBase() { return page.documentBase; }

    @Override public URL getCodeBase() { return codeBase; }

    @Override public String getParameter(String name)
    {
        return name == null ? null : tag.parameter(name);
    }

    @Override public AppletContext getAppletContext() { return this; }

    @Override public void appletResize(int width, int height)
    {
        EventQueue.invokeLater(() -> {
            if (applet != null) {
                applet.setPreferredSize(new Dimension(width, height));
                pack();
            }
        });
    }

    // AppletContext

    @Override public AudioClip getAudioClip(URL url) { return Applet.newAudioClip(url); }

    @Override public Image getImage(URL url) { return Toolkit.getDefaultToolkit().getImage(url); }

    @Override public Applet getApplet(String name)
    {
        if (name == null) {
            return null;
        }
        for (AppletWindow w : List.copyOf(page.windows)) {
            String own = w.tag.attribute("name");
            if (w.applet != null && own != null && own.equalsIgnoreCase(name)) {
                return w.applet;
            }
        }
        return null;
    }

    @Override public Enumeration<Applet> getApplets()
    {
        List<Applet> applets = new ArrayList<>();
        for (AppletWindow w : List.copyOf(page.windows)) {
            if (w.applet != null) {
                applets.add(w.applet);
            }
        }
        return Collections.enumeration(applets);
    }

    // There is no browser to show documents in.
    @Override public void showDocument(URL url) {}

    @Override public void showDocument(URL url, String target) {}

    @Override public void showStatus(String text)
    {
        EventQueue.invokeLater(() -> status.setText(text == null || text.isEmpty() ? " " : text));
    }

    @Override public void setStream(String key, InputStream stream) throws IOException
    {
        synchronized (page.streams) {
            if (stream == null) {
                page.streams.remove(key);
            } else {
                page.streams.put(key, stream);
            }
        }
    }

    @Override public InputStream getStream(String key)
    {
        synchronized (page.streams) {
            return page.streams.get(key);
        }
    }

    @Override public Iterator<String> getStreamKeys()
    {
        synchronized (page.streams) {
            return List.copyOf(page.streams.keySet()).iterator();
        }
    }
}
