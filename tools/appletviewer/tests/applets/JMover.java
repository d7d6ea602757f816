import java.awt.Color;
import java.awt.Graphics;
import javax.swing.JApplet;
import javax.swing.JPanel;

/** Mover as a JApplet: Swing paints it, from the repaint() of the applet's own thread. */
public class JMover extends JApplet implements Runnable
{
    private volatile int x;
    private volatile boolean running;
    private boolean painted;

    @Override public void init()
    {
        setContentPane(new JPanel() {
            @Override protected void paintComponent(Graphics g)
            {
                super.paintComponent(g);
                g.setColor(Color.RED);
                g.fillRect(x, 30, 40, 40);
                if (!painted) {
                    painted = true;
                    Marker.write(getParameter("out"), "painted.txt", "painted\n");
                }
            }
        });
    }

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
}
