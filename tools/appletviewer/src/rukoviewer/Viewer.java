package rukoviewer;

import java.awt.Dimension;
import java.awt.EventQueue;
import java.awt.GraphicsEnvironment;
import java.awt.Point;
import java.awt.Rectangle;
import java.awt.Toolkit;
import java.io.ByteArrayOutputStream;
import java.io.IOException;
import java.io.InputStream;
import java.lang.reflect.InvocationTargetException;
import java.net.URI;
import java.net.URISyntaxException;
import java.net.URL;
import java.net.URLClassLoader;
import java.nio.ByteBuffer;
import java.nio.charset.CharacterCodingException;
import java.nio.charset.Charset;
import java.nio.charset.CodingErrorAction;
import java.nio.charset.IllegalCharsetNameException;
import java.nio.charset.StandardCharsets;
import java.nio.charset.UnsupportedCharsetException;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.HashMap;
import java.util.List;
import java.util.Map;
import java.util.concurrent.CopyOnWriteArrayList;
import java.util.concurrent.atomic.AtomicInteger;
import java.util.regex.Pattern;

/** Opens a window for every applet tag of the pages; ends when the last one closes. */
final class Viewer
{
    private Viewer() {}

    private static final Pattern URL_SCHEME = Pattern.compile("^[A-Za-z][A-Za-z0-9+.-]+:.*");

    /** At most this many windows, whatever the pages hold. */
    static final int MAX_APPLETS = 32;

    /** Each window further right and down than the one before, by this much. */
    static final int CASCADE = 30;

    private static final List<AppletWindow> open = new ArrayList<>();
    private static final Map<String, List<AppletWindow>> byLoader = new HashMap<>();
    // Shared by the pages, each of which makes its loaders under its own lock.
    private static final AtomicInteger loaders = new AtomicInteger();

    /** The charset the editor wrote the page in, named in the environment. */
    static final String PAGE_ENCODING = "RUKOJAVA_PAGE_ENCODING";

    /** The editor's outer frame and its text area, "x,y,w,h" in physical screen pixels each. */
    static final String EDITOR_FRAME = "RUKOJAVA_EDITOR_FRAME";
    static final String EDITOR_TEXT = "RUKOJAVA_EDITOR_TEXT";

    /** The applets of one page share its context and, per code base, a class loader. */
    static final class Page
    {
        final String name;
        final URL documentBase;
        // Read by the applets' threads as the windows come and go.
        final List<AppletWindow> windows = new CopyOnWriteArrayList<>();
        final Map<String, URLClassLoader> classLoaders = new HashMap<>();
        final Map<String, InputStream> streams = new HashMap<>();

        Page(String name, URL documentBase)
        {
            this.name = name;
            this.documentBase = documentBase;
        }

        synchronized URLClassLoader loaderFor(URL codeBase, List<URL> archives)
        {
            String key = codeBase + " " + archives;
            return classLoaders.computeIfAbsent(key, k -> {
                List<URL> urls = new ArrayList<>(archives);
                urls.add(codeBase);
                return new URLClassLoader("applet-" + loaders.incrementAndGet(),
                                          urls.toArray(new URL[0]), Viewer.class.getClassLoader());
            });
        }
    }

    static void warn(String message) { System.err.println("appletviewer: " + message); }

    // Variables handed over to a spare viewer, which read as the environment would have.
    private static final Map<String, String> handed = new HashMap<>();
    private static final java.util.Set<String> handedNames = new java.util.HashSet<>();

    static synchronized void handed(String name, String value)
    {
        handedNames.add(name);
        if (value == null) {
            handed.remove(name);
        } else {
            handed.put(name, value);
        }
    }

    /** A variable of the environment the viewer was started with, or handed over. */
    static synchronized String env(String name)
    {
        return handedNames.contains(name) ? handed.get(name) : System.getenv(name);
    }

    private static boolean eventsStarted;

    /** Our event queue, once. */
    static synchronized void startEvents()
    {
        if (!eventsStarted) {
            Toolkit.getDefaultToolkit().getSystemEventQueue().push(new FlushingEventQueue());
            eventsStarted = true;
        }
    }

    static int run(List<String> pageNames, String encoding)
    {
        Charset charset;
        try {
            charset = encoding != null ? Charset.forName(encoding) : null;
        } catch (IllegalCharsetNameException | UnsupportedCharsetException e) {
            warn("unknown encoding " + encoding);
            return 2;
        }
        List<Page> pages = new ArrayList<>();
        List<List<AppletTag>> tagsOfPages = new ArrayList<>();
        int room = MAX_APPLETS;
        int pastLimit = 0;
        List<String> namedPastLimit = new ArrayList<>();
        for (String name : pageNames) {
            URL url;
            String html;
            try {
                url = toUrl(name);
                try (InputStream in = url.openStream()) {
                    byte[] bytes = in.readAllBytes();
                    html = new String(bytes,
                                      pageCharset(bytes, charset, env(PAGE_ENCODING),
                                                  systemCharset()));
                }
            } catch (IOException | IllegalArgumentException | URISyntaxException e) {
                warn("cannot read " + name + ": " + describe(e));
                continue;
            }
            TagParser.Tags tags = TagParser.parse(html, room);
            room -= tags.read.size();
            pastLimit += tags.pastLimit;
            for (String code : tags.namedPastLimit) {
                if (namedPastLimit.size() < TagParser.NAMED_PAST_LIMIT) {
                    namedPastLimit.add(code == null ? "(no code)" : code);
                }
            }
            if (tags.read.isEmpty()) {
                if (tags.pastLimit == 0) {
                    warn("no <applet> tag in " + name);
                }
                continue;
            }
            pages.add(new Page(name, url));
            tagsOfPages.add(tags.read);
        }
        if (pastLimit > 0) {
            warn("only " + MAX_APPLETS + " applets are shown at a time; not shown (" + pastLimit +
                 "): " + String.join(", ", namedPastLimit) +
                 (pastLimit > namedPastLimit.size() ? ", ..." : ""));
        }
        if (pages.isEmpty()) {
            return 1;
        }
        if (GraphicsEnvironment.isHeadless()) {
            warn("no display to show applets on (is DISPLAY set?)");
            return 1;
        }
        Thread.setDefaultUncaughtExceptionHandler(Viewer::uncaught);
        startEvents();
        try {
            // Only the windows are made here: each applet loads and runs on a thread of its own.
            EventQueue.invokeAndWait(() -> {
                int index = 0;
                for (int p = 0; p < pages.size(); p++) {
                    for (AppletTag tag : tagsOfPages.get(p)) {
                        if (tag.code() == null || tag.code().isBlank()) {
                            warn(pages.get(p).name +
                                 ": <applet> tag without code attribute; skipped");
                            continue;
                        }
                        AppletWindow window = new AppletWindow(pages.get(p), tag);
                        synchronized (Viewer.class) {
                            open.add(window);
                        }
                        window.open(index++);
                    }
                }
                synchronized (Viewer.class) {
                    if (open.isEmpty()) {
                        System.exit(1);
                    }
                }
            });
        } catch (InterruptedException e) {
            Thread.currentThread().interrupt();
            return 1;
        } catch (InvocationTargetException e) {
            warn("cannot open a window: " + describe(e.getCause()));
            return 1;
        }
        // The windows keep the program alive; closed() ends it with the last one.
        return waitForever();
    }

    private static int waitForever()
    {
        Object lock = new Object();
        synchronized (lock) {
            while (true) {
                try {
                    lock.wait();
                } catch (InterruptedException e) {
                    return 1;
                }
            }
        }
    }

    /**
     * What a page's bytes are read in: the charset given with -encoding; else the one the editor
     * names, when this Java knows it; else UTF-8 for bytes that are valid UTF-8, so that a class
     * with a Japanese name loads whatever the locale; else the system's code page.
     */
    static Charset pageCharset(byte[] page, Charset given, String editors, Charset system)
    {
        if (given != null) {
            return given;
        }
        try {
            if (editors != null && !editors.isBlank() && Charset.isSupported(editors.trim())) {
                return Charset.forName(editors.trim());
            }
        } catch (IllegalArgumentException e) {
            // A name no charset can have: as if none was given.
        }
        try {
            StandardCharsets.UTF_8.newDecoder()
                .onMalformedInput(CodingErrorAction.REPORT)
                .onUnmappableCharacter(CodingErrorAction.REPORT)
                .decode(ByteBuffer.wrap(page));
            return StandardCharsets.UTF_8;
        } catch (CharacterCodingException e) {
            return system;
        }
    }

    private static Charset systemCharset()
    {
        String nativeName = System.getProperty("native.encoding");
        try {
            return nativeName != null ? Charset.forName(nativeName) : Charset.defaultCharset();
        } catch (IllegalArgumentException e) {
            return Charset.defaultCharset();
        }
    }

    // Applets run here with the user's full rights (there is no sandbox any more), so
    // pages and code come only from local files.
    static final String NOT_LOCAL = "only local files and file: URLs are shown, because applets "
                                    + "run here without a sandbox";

    static final class NotLocal extends IOException
    {
        private static final long serialVersionUID = 1L;

        NotLocal() { super(NOT_LOCAL); }
    }

    /**
     * A file on this machine. Java fetches file://host/... over the network (by FTP), so only
     * an empty host and localhost count.
     */
    static boolean isLocal(URL url)
    {
        String host = url.getHost();
        return "file".equalsIgnoreCase(url.getProtocol()) &&
            (host == null || host.isEmpty() || host.equalsIgnoreCase("localhost"));
    }

    /** A file address as the person wrote the folder: /home/ユーザー/My Applets/, not %E3... */
    static String shown(URL url)
    {
        if (url == null || !"file".equalsIgnoreCase(url.getProtocol())) {
            return String.valueOf(url);
        }
        String host = url.getHost();
        String path = url.getPath();
        ByteArrayOutputStream bytes = new ByteArrayOutputStream();
        for (int i = 0; i < path.length(); i++) {
            char c = path.charAt(i);
            int hex = c == '%' && i + 2 < path.length() ? hexByte(path, i + 1) : -1;
            if (hex >= 0) {
                bytes.write(hex);
                i += 2;
            } else {
                byte[] b = String.valueOf(c).getBytes(StandardCharsets.UTF_8);
                bytes.write(b, 0, b.length);
            }
        }
        String folder = new String(bytes.toByteArray(), StandardCharsets.UTF_8);
        return host == null || host.isEmpty() ? folder : "//" + host + folder;
    }

    private static int hexByte(String s, int at)
    {
        int high = Character.digit(s.charAt(at), 16);
        int low = Character.digit(s.charAt(at + 1), 16);
        return high < 0 || low < 0 ? -1 : high * 16 + low;
    }

    /**
     * Where the index-th window goes: a cascade from the top left of the screen that starts
     * again at the top before a window would leave it.
     */
    static Point place(int index, Dimension window, Rectangle screen)
    {
        int roomX = Math.max(0, screen.width - window.width);
        int roomY = Math.max(0, screen.height - window.height);
        int steps = Math.min(roomX, roomY) / CASCADE + 1;
        int offset = CASCADE * (index % steps);
        return new Point(screen.x + offset, screen.y + offset);
    }

    /** "x,y,w,h" as a rectangle with a positive size; null for anything else. */
    static Rectangle parseRect(String text)
    {
        if (text == null) {
            return null;
        }
        String[] parts = text.split(",", -1);
        if (parts.length != 4) {
            return null;
        }
        int[] v = new int[4];
        try {
            for (int i = 0; i < 4; i++) {
                v[i] = Integer.parseInt(parts[i].trim());
            }
        } catch (NumberFormatException e) {
            return null;
        }
        if (v[2] <= 0 || v[3] <= 0 || (long)v[0] + v[2] > Integer.MAX_VALUE ||
            (long)v[1] + v[3] > Integer.MAX_VALUE) {
            return null;
        }
        return new Rectangle(v[0], v[1], v[2], v[3]);
    }

    private static int clamp(int value, int low, int high)
    {
        return Math.max(low, Math.min(value, high));
    }

    /**
     * Where the first window goes beside the editor: right of its frame when it fits there on
     * the screen, else below it, else over its text area from the text's top left, so that the
     * menu bar and toolbar stay visible; moved only as far as it must to be whole on the screen
     * (a window larger than the screen goes to the screen's top left). Null without both
     * rectangles.
     */
    static Point besideEditor(Dimension window, Rectangle frame, Rectangle text, Rectangle screen)
    {
        if (frame == null || text == null) {
            return null;
        }
        int lastX = screen.x + screen.width - window.width;
        int lastY = screen.y + screen.height - window.height;
        Rectangle right = new Rectangle(frame.x + frame.width, clamp(frame.y, screen.y, lastY),
                                        window.width, window.height);
        if (screen.contains(right)) {
            return right.getLocation();
        }
        Rectangle below = new Rectangle(clamp(frame.x, screen.x, lastX), frame.y + frame.height,
                                        window.width, window.height);
        if (screen.contains(below)) {
            return below.getLocation();
        }
        return new Point(clamp(text.x, screen.x, lastX), clamp(text.y, screen.y, lastY));
    }

    /**
     * besideEditor for a window and screen in Java's own units, which are `scale` physical
     * pixels each, and the editor's rectangles in physical pixels; the place in Java's units.
     * A place between two units goes to the next one, so that the window never covers the
     * editor's edge, yet stays whole on the screen.
     */
    static Point besideEditor(Dimension window, Rectangle frame, Rectangle text, Rectangle screen,
                              double scale)
    {
        Point at = besideEditor(new Dimension(physical(window.width, scale),
                                              physical(window.height, scale)),
                                frame, text,
                                new Rectangle(physical(screen.x, scale), physical(screen.y, scale),
                                              physical(screen.width, scale),
                                              physical(screen.height, scale)));
        if (at == null) {
            return null;
        }
        return new Point(clamp((int)Math.ceil(at.x / scale), screen.x,
                               screen.x + screen.width - window.width),
                         clamp((int)Math.ceil(at.y / scale), screen.y,
                               screen.y + screen.height - window.height));
    }

    private static int physical(int units, double scale)
    {
        return (int)Math.round(units * scale);
    }

    /** The first window's place beside the editor that started this viewer, if one did. */
    static Point firstPlace(Dimension window, Rectangle screen, double scale)
    {
        return besideEditor(window, parseRect(env(EDITOR_FRAME)), parseRect(env(EDITOR_TEXT)),
                            screen, scale);
    }

    static URL toUrl(String name) throws IOException, URISyntaxException
    {
        if (URL_SCHEME.matcher(name).matches()) {
            URL url = new URI(name).toURL();
            if (!isLocal(url)) {
                throw new NotLocal();
            }
            return url;
        }
        return Paths.get(name).toAbsolutePath().normalize().toUri().toURL();
    }

    static String describe(Throwable t)
    {
        String message = t.getMessage();
        if (t instanceof NotLocal) {
            return message;
        }
        if (t instanceof java.nio.file.NoSuchFileException) {
            return "no such file";
        }
        if (t instanceof java.io.FileNotFoundException && message != null) {
            // "path (reason)": the path is already in the line.
            int open = message.lastIndexOf(" (");
            return open >= 0 && message.endsWith(")")
                ? message.substring(open + 2, message.length() - 1)
                : message;
        }
        return t.toString();
    }

    static void loaderCreated(String loaderName, AppletWindow window)
    {
        synchronized (byLoader) {
            byLoader.computeIfAbsent(loaderName, k -> new ArrayList<>()).add(window);
        }
    }

    /** The process ends with its last window. */
    static synchronized void closed(AppletWindow window)
    {
        open.remove(window);
        if (open.isEmpty()) {
            System.exit(0);
        }
    }

    /** Exceptions from paint or an applet's own threads go to that applet's status line. */
    private static void uncaught(Thread thread, Throwable t)
    {
        AppletWindow target = null;
        String phase = null;
    outer:
        for (Throwable c = t; c != null; c = c.getCause()) {
            for (StackTraceElement e : c.getStackTrace()) {
                List<AppletWindow> windows;
                synchronized (byLoader) {
                    windows = e.getClassLoaderName() == null
                                  ? null
                                  : byLoader.get(e.getClassLoaderName());
                    windows = windows == null ? null : List.copyOf(windows);
                }
                if (windows == null) {
                    continue;
                }
                target = windows.get(0);
                for (AppletWindow w : windows) {
                    if (e.getClassName().equals(w.className())) {
                        target = w;
                    }
                }
                phase = e.getMethodName();
                break outer;
            }
        }
        if (target == null) {
            warn("uncaught in thread \"" + thread.getName() + "\": " + t);
            return;
        }
        target.report(phase, t);
    }
}
