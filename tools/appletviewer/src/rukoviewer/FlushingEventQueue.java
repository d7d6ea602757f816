package rukoviewer;

import java.awt.AWTEvent;
import java.awt.EventQueue;
import java.awt.Toolkit;
import java.awt.event.InvocationEvent;
import java.awt.event.PaintEvent;

/**
 * Sends what a paint drew to the screen at once. Under X11 the drawing of a repaint() that an
 * applet's own thread asked for otherwise waits in the connection until other events come (a
 * mouse move), and an animation shows a new frame only now and then. Swing paints from an
 * invocation that its repaint manager posts, so those are flushed too.
 */
final class FlushingEventQueue extends EventQueue
{
    @Override protected void dispatchEvent(AWTEvent event)
    {
        try {
            super.dispatchEvent(event);
        } finally {
            if (drawsOnScreen(event)) {
                Toolkit.getDefaultToolkit().sync();
            }
        }
    }

    static boolean drawsOnScreen(AWTEvent event)
    {
        int id = event.getID();
        return id == PaintEvent.PAINT || id == PaintEvent.UPDATE ||
            event instanceof InvocationEvent;
    }
}
