import java.applet.Applet;

public class Boom extends Applet
{
    @Override public void init() { throw new IllegalStateException("boom in init"); }
}
