import java.applet.Applet;
import java.awt.Graphics;

public class Hello extends Applet
{
    @Override public void paint(Graphics g) { g.drawString("Hello, こんにちは", 20, 30); }
}
