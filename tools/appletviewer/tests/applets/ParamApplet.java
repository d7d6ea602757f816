import java.applet.Applet;
import java.awt.Component;
import java.awt.Container;
import java.awt.EventQueue;
import java.awt.Frame;
import java.awt.Graphics;
import java.awt.Label;
import java.awt.event.WindowEvent;
import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.nio.file.StandardCopyOption;

/**
 * Writes its param to a marker file from init(); once shown and painted, waits for the other
 * windows' status lines, writes what every window shows, and closes them all.
 */
public class ParamApplet extends Applet
{
    private String message;
    private boolean painted;

    private void write(String name, String text)
    {
        try {
            Path dir = Paths.get(getParameter("out"));
            Path tmp = dir.resolve(name + ".tmp");
            Files.write(tmp, text.getBytes(StandardCharsets.UTF_8));
            Files.move(tmp, dir.resolve(name), StandardCopyOption.ATOMIC_MOVE);
        } catch (IOException e) {
            throw new RuntimeException(e);
        }
    }

    @Override public void init()
    {
        message = getParameter("Message");
        write("init.txt", "message=" + message +
                              "\nhello=" + (getAppletContext().getApplet("HELLO") != null) +
                              "\ndocbase=" + getDocumentBase() + "\ncodebase=" + getCodeBase() +
                              "\nactive=" + isActive() + "\n");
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

    private void reportWhenReady()
    {
        long end = System.currentTimeMillis() + 60000;
        try {
            while (System.currentTimeMillis() < end) {
                StringBuilder report = new StringBuilder();
                boolean[] ready = {false};
                EventQueue.invokeAndWait(() -> {
                    for (Frame f : Frame.getFrames()) {
                        if (f.isDisplayable()) {
                            String s = status(f);
                            report.append(f.getTitle())
                                .append(" | ")
                                .append(s)
                                .append(" | ")
                                .append(f.isShowing())
                                .append('\n');
                            ready[0] |= s.startsWith("paint:");
                        }
                    }
                });
                if (ready[0]) {
                    write("report.txt", report.toString() + "active=" + isActive() + "\n");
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
