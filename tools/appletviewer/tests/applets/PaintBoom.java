import java.applet.Applet;
import java.awt.Graphics;

public class PaintBoom extends Applet
{
    @Override public void paint(Graphics g) { throw new ArithmeticException("boom in paint"); }
}
