import java.applet.Applet;
import java.awt.Component;
import java.awt.EventQueue;
import java.awt.Graphics;
import java.awt.Window;
import java.awt.event.WindowEvent;

/**
 * A class with a Japanese name: once painted, notes its name and closes its window, unless the
 * param "stay" asks it to stay open.
 */
public class こんにちは extends Applet
{
    private boolean painted;

    @Override public void paint(Graphics g)
    {
        g.drawString("こんにちは", 20, 30);
        if (painted) {
            return;
        }
        painted = true;
        Marker.write(getParameter("out"), "shown.txt", "class=" + getClass().getName() + "\n");
        if (getParameter("stay") == null) {
            Component c = this;
            while (!(c instanceof Window)) {
                c = c.getParent();
            }
            Window window = (Window)c;
            EventQueue.invokeLater(
                () -> window.dispatchEvent(new WindowEvent(window, WindowEvent.WINDOW_CLOSING)));
        }
    }
}
