import java.applet.Applet;
import java.awt.Color;
import java.awt.Graphics;

/** A rectangle moved every 50 ms by a thread of the applet's own, as animations are written. */
public class Mover extends Applet implements Runnable
{
    private volatile int x;
    private volatile boolean running;
    private boolean painted;

    @Override public void start()
    {
        running = true;
        Thread t = new Thread(this, "mover");
        t.setDaemon(true);
        t.start();
    }

    @Override public void stop() { running = false; }

    @Override public void run()
    {
        while (running) {
            x = (x + 7) % Math.max(1, getWidth() - 40);
            repaint();
            try {
                Thread.sleep(50);
            } catch (InterruptedException e) {
                return;
            }
        }
    }

    @Override public void paint(Graphics g)
    {
        g.setColor(Color.BLUE);
        g.fillRect(x, 30, 40, 40);
        if (!painted) {
            painted = true;
            Marker.write(getParameter("out"), "painted.txt", "painted\n");
        }
    }
}
