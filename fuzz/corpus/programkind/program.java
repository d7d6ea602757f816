package p;
import java.util.*;

@SuppressWarnings({"a", "b"})
public class Hello<T extends Comparable<T>> {
	static class Inner { public static void main(String[] a) {} }
	char q = '"'; String s = "extends Applet"; String t = """
		}
		""";
	Runnable r = () -> { int[] x = {1}; };
	static public final void main(final java.lang.String... args) throws Exception {
		// public static void main(String[] a)
		/* class X extends Applet */
	}
}
record R(int x) { public static void main(String a[]) {} }
