import java.applet.Applet;
import java.awt.Component;
import java.awt.EventQueue;
import java.awt.Frame;
import java.awt.Graphics;
import java.awt.GraphicsEnvironment;
import java.awt.Label;
import java.awt.Rectangle;
import java.awt.event.WindowEvent;

/**
 * Writes its param to a marker file from init(); once shown and painted, waits until every
 * window has settled (its applet started, or a failure in its status line, and the status the
 * param "wait" names, if any), writes what every window shows, and closes them all.
 */
public class ParamApplet extends Applet
{
    private String message;
    private boolean painted;

    private void write(String name, String text) { Marker.write(getParameter("out"), name, text); }

    @Override public void init()
    {
        message = getParameter("Message");
        write("init.txt", "message=" + message + "\ndocbase=" + getDocumentBase() +
                              "\ncodebase=" + getCodeBase() + "\nactive=" + isActive() + "\n");
    }

    @Override public void paint(Graphics g)
    {
        g.drawString(String.valueOf(message), 10, 20);
        if (painted) {
            return;
        }
        painted = true;
        Thread waiter = new Thread(this::reportWhenReady);
        waiter.setDaemon(true);
        waiter.start();
    }

    private static String status(Frame f)
    {
        for (Component c : f.getComponents()) {
            if (c instanceof Label) {
                return ((Label)c).getText();
            }
        }
        return "?";
    }

    private static boolean started(Frame f)
    {
        for (Component c : f.getComponents()) {
            if (c instanceof Applet && ((Applet)c).isActive()) {
                return true;
            }
        }
        return false;
    }

    private void reportWhenReady()
    {
        String awaited = getParameter("wait");
        long end = System.currentTimeMillis() + 60000;
        try {
            while (System.currentTimeMillis() < end) {
                StringBuilder report = new StringBuilder();
                boolean[] ready = {awaited == null, true};
                EventQueue.invokeAndWait(() -> {
                    Rectangle screen =
                        GraphicsEnvironment.getLocalGraphicsEnvironment().getMaximumWindowBounds();
                    for (Frame f : Frame.getFrames()) {
                        if (f.isDisplayable()) {
                            String s = status(f);
                            boolean onScreen = f.isShowing() && screen.contains(f.getBounds());
                            report.append(f.getTitle())
                                .append(" | ")
                                .append(s)
                                .append(" | ")
                                .append(onScreen)
                                .append('\n');
                            ready[0] |= s.startsWith(String.valueOf(awaited));
                            ready[1] &= started(f) || !s.isBlank();
                        }
                    }
                });
                if (ready[0] && ready[1]) {
                    write("report.txt", report.toString() + "active=" + isActive() + "\nhello=" +
                                            (getAppletContext().getApplet("HELLO") != null) +
                                            "\n");
                    EventQueue.invokeLater(() -> {
                        for (Frame f : Frame.getFrames()) {
                            if (f.isDisplayable()) {
                                f.dispatchEvent(new WindowEvent(f, WindowEvent.WINDOW_CLOSING));
                            }
                        }
                    });
                    return;
                }
                Thread.sleep(50);
            }
        } catch (Exception e) {
            throw new RuntimeException(e);
        }
    }

    @Override public void stop() { write("stopped.txt", "active=" + isActive() + "\n"); }

    @Override public void destroy() { write("destroyed.txt", "destroyed\n"); }
}
