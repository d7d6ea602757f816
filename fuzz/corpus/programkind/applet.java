import java.applet.Applet;
public class Hello extends java . applet . Applet {
	public static void main(String[] a) {}
}
enum E { A(1) { }, B(2); E(int x) {} }
interface I { static void main(String[] a) {} }
class Open { /* unclosed
