import java.applet.Applet;
import java.awt.Component;
import java.awt.EventQueue;
import java.awt.Frame;
import java.awt.Robot;
import java.awt.event.KeyAdapter;
import java.awt.event.KeyEvent;
import java.awt.event.WindowEvent;

/**
 * Listens for keys on itself, and never asks for the focus: once its window is active, types
 * "ok" with a Robot as a user would, writes what it received, and closes its window.
 */
public class Keys extends Applet
{
    private final StringBuffer typed = new StringBuffer();

    @Override public void init()
    {
        addKeyListener(new KeyAdapter() {
            @Override public void keyTyped(KeyEvent e) { typed.append(e.getKeyChar()); }
        });
        Thread typist = new Thread(this::type);
        typist.setDaemon(true);
        typist.start();
    }

    private Frame frame()
    {
        Component c = this;
        while (c != null && !(c instanceof Frame)) {
            c = c.getParent();
        }
        return (Frame)c;
    }

    private void type()
    {
        try {
            long end = System.currentTimeMillis() + 20000;
            while (!(frame() != null && frame().isActive()) && System.currentTimeMillis() < end) {
                Thread.sleep(20);
            }
            Robot robot = new Robot();
            robot.waitForIdle();
            for (int key : new int[] {KeyEvent.VK_O, KeyEvent.VK_K}) {
                robot.keyPress(key);
                robot.keyRelease(key);
            }
            end = System.currentTimeMillis() + 60000; // a bound, not a measure: ends once typed
            while (typed.length() < 2 && System.currentTimeMillis() < end) {
                Thread.sleep(20);
            }
            Marker.write(getParameter("out"), "keys.txt", "typed=" + typed + "\n");
            Frame f = frame();
            EventQueue.invokeLater(
                () -> f.dispatchEvent(new WindowEvent(f, WindowEvent.WINDOW_CLOSING)));
        } catch (Exception e) {
            throw new RuntimeException(e);
        }
    }
}
