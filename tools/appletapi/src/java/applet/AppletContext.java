package java.applet;

import java.awt.Image;
import java.io.IOException;
import java.io.InputStream;
import java.net.URL;
import java.util.Enumeration;
import java.util.Iterator;

/** The page, or the program, an applet runs in: its other applets, pictures, sounds, status. */
@Deprecated(since = "9", forRemoval = true)
@SuppressWarnings("removal")
public interface AppletContext
{
    /** A sound; loaded when it is first played. */
    AudioClip getAudioClip(URL url);

    /** A picture; loaded when it is first drawn. */
    Image getImage(URL url);

    /** The applet of this page with the given name, or null. */
    Applet getApplet(String name);

    /** The applets of this page. */
    Enumeration<Applet> getApplets();

    /** Asks to show the page at url in place of this one; may be ignored. */
    void showDocument(URL url);

    /** Asks to show the page at url in the named target; may be ignored. */
    void showDocument(URL url, String target);

    /** Shows a short text where the program shows the applet's status. */
    void showStatus(String status);

    /** Keeps a stream under a key for the applets of this page; null removes it. */
    void setStream(String key, InputStream stream) throws IOException;

    /** The stream kept under key, or null. */
    InputStream getStream(String key);

    /** The keys of the streams kept for this page. */
    Iterator<String> getStreamKeys();
}
