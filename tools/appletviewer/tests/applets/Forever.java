import java.applet.Applet;
import java.awt.Graphics;

/** A beginner's animation: start() never returns, and ignores interrupts. */
public class Forever extends Applet
{
    private volatile int count;
    private boolean painted;

    @Override public void start()
    {
        while (true) {
            count++;
            repaint();
            try {
                Thread.sleep(50);
            } catch (InterruptedException e) {
                // keeps going, as such applets do
            }
        }
    }

    @Override public void paint(Graphics g)
    {
        g.drawString("count " + count, 10, 20);
        if (!painted) {
            painted = true;
            Marker.write(getParameter("out"), "forever-painted.txt", "painted\n");
        }
    }

    @Override public void stop()
    {
        Marker.write(getParameter("out"), "forever-stopped.txt", "stopped\n");
    }
}
