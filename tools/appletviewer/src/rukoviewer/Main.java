package rukoviewer;

import java.util.ArrayList;
import java.util.List;

/** Command line of the applet viewer; checks for the Applet API before anything uses it. */
public final class Main
{
    private Main() {}

    static final String USAGE =
        "usage: appletviewer [-encoding ENCODING] [-J<java option>] page.html|url ...";

    public static void main(String[] args)
    {
        String encoding = null;
        List<String> pages = new ArrayList<>();
        for (int i = 0; i < args.length; i++) {
            String a = args[i];
            if (a.equals("-encoding")) {
                if (++i >= args.length) {
                    usage("-encoding needs an encoding name");
                }
                encoding = args[i];
            } else if (a.equals("-debug")) {
                System.err.println("appletviewer: -debug is not supported; ignored");
            } else if (a.equals("--")) {
                while (++i < args.length) {
                    pages.add(args[i]);
                }
            } else if (a.startsWith("-") && a.length() > 1) {
                usage("unknown option " + a);
            } else {
                pages.add(a);
            }
        }
        if (pages.isEmpty()) {
            usage("no page given");
        }
        try {
            Class.forName("java.applet.Applet", false, Main.class.getClassLoader());
        } catch (ClassNotFoundException | LinkageError e) {
            System.err.println(
                "appletviewer: this Java runtime (" + Runtime.version() +
                ") has no Applet API; run the viewer with JDK 17 to 25 (set JAVA_HOME)");
            System.exit(3);
        }
        System.exit(Viewer.run(pages, encoding));
    }

    private static void usage(String problem)
    {
        System.err.println("appletviewer: " + problem);
        System.err.println(USAGE);
        System.exit(2);
    }
}
