package rukoviewer;

import java.io.FileDescriptor;
import java.io.FileInputStream;
import java.io.IOException;
import java.io.InputStream;
import java.net.URISyntaxException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.security.CodeSource;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.Optional;

/**
 * Command line of the applet viewer; checks for the Applet API before anything uses it, and
 * where this Java runtime has none, runs the viewer again with ours patched into java.desktop.
 */
public final class Main
{
    private Main() {}

    static final String USAGE =
        "usage: appletviewer [-encoding ENCODING] [-J<java option>] page.html|url ...";

    /** Exit status when this runtime has no Applet API (and ours cannot be given to it). */
    static final int NO_APPLET_API = 3;

    /** Our Applet API, beside the viewer's jar. */
    static final String API_JAR = "applet-api.jar";

    // Set on the viewer started again with our API: it is never started a third time, and it
    // ends when its standard input, a pipe whose other end only the first viewer holds, ends.
    private static final String PATCHED = "rukoviewer.patched";

    /** The java options that put our Applet API into java.desktop and open its package. */
    static List<String> apiOptions(Path jar)
    {
        return List.of("--patch-module", "java.desktop=" + jar, "--add-exports",
                       "java.desktop/java.applet=ALL-UNNAMED");
    }

    /** The editor's device pixel ratio: the viewer's windows are scaled as the editor's are. */
    static final String EDITOR_SCALE = "RUKOJAVA_EDITOR_SCALE";
    static final String UI_SCALE = "sun.java2d.uiScale";
    // No screen is scaled further; a larger value is a mistake, not a wish for vast windows.
    static final double MAX_SCALE = 16;

    /**
     * The editor's scale as a value for sun.java2d.uiScale; null for none, or one that is not a
     * positive number up to MAX_SCALE. Java on X11 takes whole scales only and would cut 1.5
     * down to 1, so there it is rounded to the nearest whole one.
     */
    static String uiScale(String editors, boolean wholeOnly)
    {
        if (editors == null) {
            return null;
        }
        double scale;
        try {
            scale = Double.parseDouble(editors.trim());
        } catch (NumberFormatException e) {
            return null;
        }
        if (!(scale > 0 && scale <= MAX_SCALE)) {
            return null;
        }
        if (!wholeOnly) {
            return String.valueOf(scale);
        }
        return String.valueOf(Math.max(1, Math.round(scale)));
    }

    public static void main(String[] args)
    {
        boolean spare = args.length == 1 && args[0].equals("--spare");
        // Read once, when AWT starts: before any window. One given with -J wins.
        if (System.getProperty(UI_SCALE) == null) {
            String os = System.getProperty("os.name", "");
            String scale = uiScale(System.getenv(EDITOR_SCALE),
                                   !os.startsWith("Windows") && !os.startsWith("Mac"));
            if (scale != null) {
                System.setProperty(UI_SCALE, scale);
            }
        }
        if (spare) {
            args = Spare.waitForPage();
        }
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
            } else if (a.equals("--has-applet-api")) {
                // For the editor: 0 when this runtime brings its own Applet API, NO_APPLET_API
                // when ours would serve, 4 when there is not even a java.desktop to put it in.
                System.exit(hasAppletApi() ? 0 : hasDesktop() ? NO_APPLET_API : 4);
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
        if (!hasAppletApi()) {
            System.exit(runWithOurApi());
        }
        if (System.getProperty(PATCHED) != null) {
            endWithFirstViewer();
        }
        System.exit(Viewer.run(pages, encoding));
    }

    /**
     * Started by a viewer without the API: ends as soon as that viewer is gone, however it
     * ended (killed, or a zombie not yet reaped), since the system then closes its end of the
     * pipe; at once when it was gone before this one got here.
     */
    private static void endWithFirstViewer()
    {
        InputStream pipe = new FileInputStream(FileDescriptor.in);
        // The applets read nothing, as in a viewer that the console starts.
        System.setIn(InputStream.nullInputStream());
        Thread watcher = new Thread(() -> {
            byte[] ignored = new byte[256];
            try {
                while (pipe.read(ignored) >= 0) {
                    // The first viewer never writes; only the end counts.
                }
            } catch (IOException e) {
                // As good as the end.
            }
            Runtime.getRuntime().halt(1);
        }, "first viewer");
        watcher.setDaemon(true);
        watcher.start();
    }

    static boolean hasAppletApi()
    {
        try {
            Class.forName("java.applet.Applet", false, Main.class.getClassLoader());
            Class.forName("javax.swing.JApplet", false, Main.class.getClassLoader());
            return true;
        } catch (ClassNotFoundException | LinkageError e) {
            return false;
        }
    }

    private static boolean hasDesktop()
    {
        return ModuleLayer.boot().findModule("java.desktop").isPresent();
    }

    /**
     * Runs this viewer again, on the same java with the same arguments, with our Applet API;
     * returns its exit status. The launcher gives the options itself where the JDK's release
     * file says it has no API; this covers the runtimes that do not say (a jlink image).
     */
    private static int runWithOurApi()
    {
        String version = "this Java runtime (" + Runtime.version() + ") has no Applet API";
        if (!hasDesktop()) {
            return noApi(version + " and no java.desktop module; use a full JDK (set JAVA_HOME)");
        }
        Optional<Path> jar = ownFolder().map(folder -> folder.resolve(API_JAR));
        if (System.getProperty(PATCHED) != null || jar.isEmpty() ||
            !Files.isRegularFile(jar.get())) {
            return noApi(version + ", and " + API_JAR + " beside the viewer could not supply one");
        }
        ProcessHandle.Info info = ProcessHandle.current().info();
        if (info.command().isEmpty() || info.arguments().isEmpty()) {
            return noApi(version + ", and the viewer cannot start java again with " + API_JAR);
        }
        List<String> command = new ArrayList<>();
        command.add(info.command().get());
        command.addAll(apiOptions(jar.get()));
        command.add("-D" + PATCHED + "=true");
        command.addAll(Arrays.asList(info.arguments().get()));
        try {
            // Its standard input stays a pipe that this viewer never writes to: it ends when
            // this process does.
            Process viewer = new ProcessBuilder(command)
                                 .redirectOutput(ProcessBuilder.Redirect.INHERIT)
                                 .redirectError(ProcessBuilder.Redirect.INHERIT)
                                 .start();
            Runtime.getRuntime().addShutdownHook(new Thread(viewer::destroy));
            return viewer.waitFor();
        } catch (IOException e) {
            return noApi(version + ", and java could not be started again: " + e.getMessage());
        } catch (InterruptedException e) {
            return 1;
        }
    }

    private static int noApi(String message)
    {
        System.err.println("appletviewer: " + message);
        return NO_APPLET_API;
    }

    private static Optional<Path> ownFolder()
    {
        CodeSource source = Main.class.getProtectionDomain().getCodeSource();
        if (source == null || source.getLocation() == null) {
            return Optional.empty();
        }
        try {
            return Optional.ofNullable(Paths.get(source.getLocation().toURI()).getParent());
        } catch (URISyntaxException | IllegalArgumentException e) {
            return Optional.empty();
        }
    }

    private static void usage(String problem)
    {
        System.err.println("appletviewer: " + problem);
        System.err.println(USAGE);
        System.exit(2);
    }
}
