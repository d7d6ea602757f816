package java.applet;

import java.net.URL;

/** What the program showing an applet gives it: its page, its parameters, its context. */
@Deprecated(since = "9", forRemoval = true)
@SuppressWarnings("removal")
public interface AppletStub
{
    /** True from just before the applet's start() to just before its stop(). */
    boolean isActive();

    /** The address of the page that holds the applet. */
    URL getDocumentBase();

    /** The folder the applet's classes were loaded from. */
    URL getCodeBase();

    /** The value of the named parameter of the applet's tag, or null. */
    String getParameter(String name);

    /** The page the applet runs in. */
    AppletContext getAppletContext();

    /** The applet asks to be shown at a new size. */
    void appletResize(int width, int height);
}
