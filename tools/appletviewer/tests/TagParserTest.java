package rukoviewer;

import java.awt.Dimension;
import java.awt.Point;
import java.awt.Rectangle;
import java.io.ByteArrayOutputStream;
import java.io.PrintStream;
import java.net.InetAddress;
import java.net.ServerSocket;
import java.net.SocketTimeoutException;
import java.net.URL;
import java.nio.charset.Charset;
import java.nio.charset.StandardCharsets;
import java.util.ArrayList;
import java.util.List;
import java.util.Map;

/**
 * Table tests of the applet tag parser and the viewer's rules for hostile pages; exits non-zero
 * when any case reads wrong.
 */
public final class TagParserTest
{
    private TagParserTest() {}

    /** A page and what its tags read as: "attr=value" and "param:name=value" entries per tag. */
    private static final String[][][] CASES = {
        {{"the editor's page"},
         {"<applet code=\"Hello.class\" width= 300 height= 200></applet>\r\n"},
         {"code=Hello.class", "width=300", "height=200"}},
        {{"negative width, no space"},
         {"<applet code=\"Hello.class\" width=-20 height= 200></applet>"},
         {"code=Hello.class", "width=-20", "height=200"}},
        {{"upper case, single quotes, params"},
         {"<HTML><BODY><APPLET CODE='a/B.class' CodeBase=\"cls/\" ARCHIVE=x.jar,y.jar NAME=first"
          + " WIDTH=10 HEIGHT=20>\n<PARAM NAME=Message VALUE=\"こんにちは 世界\">"
          + "<param name=count value=3/><Param Name='q' Value='a \"b\"'></APPLET></BODY></HTML>"},
         {"code=a/B.class", "codebase=cls/", "archive=x.jar,y.jar", "name=first", "width=10",
          "height=20", "param:message=こんにちは 世界", "param:count=3/", "param:q=a \"b\""}},
        {{"several tags, params stay with their tag"},
         {"<applet code=A width=1 height=2><param name=p value=1></applet>"
          + "<p>text</p><applet code=B width=3 height=4 name=b><param name=p value=2>"
          + "<param name=r value=\"x > y\"></applet><param name=stray value=0>"},
         {"code=A", "width=1", "height=2", "param:p=1"},
         {"code=B", "width=3", "height=4", "name=b", "param:p=2", "param:r=x > y"}},
        {{"comments, entities, missing close tag"},
         {"<!-- <applet code=Hidden> --><applet\n\tcode = \"C&amp;D.class\"\nwidth=\"5\">"
          + "<param name=e value=\"&lt;&#65;&#x42;&gt;&unknown;\">"},
         {"code=C&D.class", "width=5", "param:e=<AB>&unknown;"}},
        {{"no applet"}, {"<html><object code=X></object><p>applet</p></html>"}},
    };

    public static void main(String[] args) throws Exception
    {
        int failures = 0;
        for (String[][] c : CASES) {
            List<List<String>> expected = new ArrayList<>();
            for (int i = 2; i < c.length; i++) {
                expected.add(List.of(c[i]));
            }
            List<List<String>> got = new ArrayList<>();
            for (AppletTag tag : TagParser.parse(c[1][0])) {
                List<String> entries = new ArrayList<>();
                for (Map.Entry<String, String> e : tag.attributes.entrySet()) {
                    entries.add(e.getKey() + "=" + e.getValue());
                }
                for (Map.Entry<String, String> e : tag.params.entrySet()) {
                    entries.add("param:" + e.getKey() + "=" + e.getValue());
                }
                got.add(entries);
            }
            if (!got.equals(expected)) {
                failures++;
                System.out.println("FAIL " + c[0][0] + "\n  expected " + expected +
                                   "\n  got      " + got);
            } else {
                System.out.println("PASS " + c[0][0]);
            }
        }
        failures += checkTag();
        failures += checkHostile();
        failures += checkPageCharset();
        failures += checkBesideEditor();
        System.exit(failures == 0 ? 0 : 1);
    }

    private static int check(String name, Object got, Object expected)
    {
        boolean ok = String.valueOf(expected).equals(String.valueOf(got));
        System.out.println((ok ? "PASS " : "FAIL ") + name +
                           (ok ? "" : ": got " + got + ", expected " + expected));
        return ok ? 0 : 1;
    }

    /** Pages made to hurt: endless entities and tags, addresses on other machines. */
    private static int checkHostile() throws Exception
    {
        int failures = 0;

        // Values are read in one pass: each character looked at once, and from an '&' at most
        // an entity's length ahead for its ';'. A search to the value's end would look at 2e8
        // characters here, and for ever at the million below.
        for (String value : new String[] {"&".repeat(20_000) + "&amp;", "&#".repeat(10_000)}) {
            long[] looked = {0};
            TagParser.decodeEntities(value, looked);
            long bound = (long)(TagParser.MAX_ENTITY + 1) * value.length();
            failures += check(value.length() + " characters looked at " + looked[0] +
                                  " times, at most " + bound,
                              looked[0] >= value.length() && looked[0] <= bound, true);
        }
        long[] looked = {0};
        TagParser.decodeEntities("a&lt;b&amp;c", looked);
        failures += check("characters looked at in a&lt;b&amp;c", looked[0], 12);
        // A million '&' in a value, decoded.
        String amps = "&".repeat(1_000_000);
        List<AppletTag> tags =
            TagParser.parse("<applet code=A><param name=p value=\"" + amps + "&amp;\"></applet>");
        failures += check("1M '&' decoded", tags.get(0).parameter("p").equals(amps + "&"), true);
        failures += check("longest entity", TagParser.decodeEntities("&#x10FFFF;&#x110000;"),
                          new String(Character.toChars(0x10FFFF)) + "&#x110000;");

        // A thousand tags: the first read whole, the rest counted, the first few named.
        StringBuilder page = new StringBuilder();
        for (int i = 0; i < 1000; i++) {
            page.append("<applet code=A").append(i).append(".class width=10 height=10>");
        }
        TagParser.Tags many = TagParser.parse(page.toString(), Viewer.MAX_APPLETS);
        failures += check("tags read", many.read.size(), Viewer.MAX_APPLETS);
        failures += check("last tag read", many.read.get(31).code(), "A31.class");
        failures += check("tags past the limit", many.pastLimit, 1000 - Viewer.MAX_APPLETS);
        failures += check("named past the limit", many.namedPastLimit.size(),
                          TagParser.NAMED_PAST_LIMIT);
        failures += check("first named", many.namedPastLimit.get(0), "A32.class");

        // Only this machine's files; file://host/ is fetched by FTP.
        String[][] local = {
            {"file:/tmp/a.html", "true"},           {"file:///tmp/a.html", "true"},
            {"file://localhost/tmp/", "true"},      {"FILE://LocalHost/tmp/", "true"},
            {"file://127.0.0.1/tmp/", "false"},     {"file://example.org/x.jar", "false"},
            {"file://127.0.0.1:21/page.html", "false"}, {"http://localhost/a.html", "false"},
            {"jar:file:/tmp/a.jar!/", "false"},
        };
        for (String[] row : local) {
            failures += check("local " + row[0], Viewer.isLocal(new URL(row[0])), row[1]);
        }
        URL folder = new URL("file:/home/%E3%83%A6%E3%83%BC%E3%82%B6%E3%83%BC/My%20Applets/");
        failures += check("shown folder", Viewer.shown(folder), "/home/ユーザー/My Applets/");
        failures +=
            check("shown as written", Viewer.shown(new URL("file:/a b/100%/")), "/a b/100%/");
        failures += check("shown with host", Viewer.shown(new URL("file://localhost/x/")),
                          "//localhost/x/");

        // Every window whole on the screen, the cascade starting again at the top.
        Rectangle screen = new Rectangle(0, 20, 1280, 1004);
        Dimension window = new Dimension(316, 250);
        boolean allOnScreen = true;
        for (int i = 0; i < Viewer.MAX_APPLETS; i++) {
            Point at = Viewer.place(i, window, screen);
            allOnScreen &= screen.contains(new Rectangle(at, window));
        }
        failures += check("cascade on screen", allOnScreen, true);
        failures += check("second window", Viewer.place(1, window, screen), new Point(30, 50));
        failures += check("cascade wraps", Viewer.place(26, window, screen), new Point(0, 20));
        failures += check("larger than the screen",
                          Viewer.place(5, new Dimension(2000, 50), screen), new Point(0, 20));

        // Pages on other machines: refused for being remote, before any connection. Java would
        // fetch them by FTP: on port 21 for 127.0.0.1, and for a named host through the FTP
        // proxy, which here is a listener on this machine that must see nothing.
        try (ServerSocket listener = new ServerSocket(0, 50, InetAddress.getLoopbackAddress())) {
            listener.setSoTimeout(300);
            System.setProperty("ftp.proxyHost", listener.getInetAddress().getHostAddress());
            System.setProperty("ftp.proxyPort", String.valueOf(listener.getLocalPort()));
            System.setProperty("ftp.nonProxyHosts", "none.invalid");
            for (String address : new String[] {"file://127.0.0.1/page.html",
                                                "file://applets.invalid/page.html"}) {
                ByteArrayOutputStream err = new ByteArrayOutputStream();
                PrintStream stderr = System.err;
                System.setErr(new PrintStream(err, true, StandardCharsets.UTF_8));
                int[] status = {-1};
                Thread viewer = new Thread(() -> status[0] = Viewer.run(List.of(address), null));
                viewer.setDaemon(true);
                viewer.start();
                viewer.join(5000);
                System.setErr(stderr);
                failures += check(address + " refused", status[0], 1);
                failures += check(address + " refused as remote",
                                  err.toString(StandardCharsets.UTF_8).contains(Viewer.NOT_LOCAL),
                                  true);
                boolean connected;
                try {
                    listener.accept().close();
                    connected = true;
                } catch (SocketTimeoutException e) {
                    connected = false;
                }
                failures += check(address + " without a connection", connected, false);
            }
        }
        return failures;
    }

    /** The charset a page is read in, and the class name read from it. */
    private static int checkPageCharset()
    {
        String tag = "<applet code=\"こんにちは.class\" width= 300 height= 200></applet>\r\n";
        byte[] utf8 = tag.getBytes(StandardCharsets.UTF_8);
        byte[] sjis = tag.getBytes(Charset.forName("windows-31j"));
        // A system whose code page is not UTF-8, as with LC_ALL=C on JDK 17.
        String system = "US-ASCII";
        // name, page, -encoding, the editor's charset, the charset read in, whether the class
        // name reads right
        Object[][] rows = {
            {"UTF-8, by hand", utf8, null, null, "UTF-8", true},
            {"UTF-8, the editor's", utf8, null, "UTF-8", "UTF-8", true},
            {"Shift-JIS, the editor's", sjis, null, "windows-31j", "windows-31j", true},
            {"Shift-JIS, by hand", sjis, null, null, system, false},
            {"the editor's, padded", sjis, null, " Shift_JIS ", "Shift_JIS", true},
            {"-encoding over the editor's", sjis, "windows-31j", "UTF-8", "windows-31j", true},
            {"unknown editor's charset", utf8, null, "no-such-charset", "UTF-8", true},
            {"illegal editor's charset", sjis, null, "bad name!", system, false},
            {"empty editor's charset", utf8, null, "", "UTF-8", true},
        };
        int failures = 0;
        for (Object[] row : rows) {
            byte[] page = (byte[])row[1];
            Charset given = row[2] == null ? null : Charset.forName((String)row[2]);
            Charset got = Viewer.pageCharset(page, given, (String)row[3], Charset.forName(system));
            failures += check("page charset: " + row[0], got.name(),
                              Charset.forName((String)row[4]).name());
            if ((Boolean)row[5]) {
                failures += check("class read: " + row[0],
                                  TagParser.parse(new String(page, got)).get(0).code(),
                                  "こんにちは.class");
            }
        }
        return failures;
    }

    /** The first window's place beside the editor, and the editor's rectangles as given. */
    private static int checkBesideEditor()
    {
        int failures = 0;
        String[][] rects = {
            {"10,20,300,400", "java.awt.Rectangle[x=10,y=20,width=300,height=400]"},
            {" -1280 , 0,1280,1024", "java.awt.Rectangle[x=-1280,y=0,width=1280,height=1024]"},
            {null, "null"},
            {"", "null"},
            {"10,20,300", "null"},
            {"10,20,300,400,5", "null"},
            {"10,20,300,", "null"},
            {"10,20,0,400", "null"},
            {"10,20,300,-4", "null"},
            {"a,20,300,400", "null"},
            {"10.5,20,300,400", "null"},
            {"2147483000,0,1000,10", "null"},
            {"99999999999,0,10,10", "null"},
        };
        for (String[] row : rects) {
            failures += check("rectangle " + row[0], Viewer.parseRect(row[0]), row[1]);
        }

        // The screen less a panel 24 pixels high at the top.
        Rectangle screen = new Rectangle(0, 24, 1280, 1000);
        Rectangle tall = new Rectangle(0, 24, 1280, 1000);
        Rectangle tallText = new Rectangle(8, 110, 1264, 880);
        // name, window, frame, text, expected place
        Object[][] rows = {
            {"right of the frame", new Dimension(316, 250), new Rectangle(100, 60, 600, 500),
             new Rectangle(108, 150, 584, 380), new Point(700, 60)},
            {"right, touching the screen's edge", new Dimension(580, 250),
             new Rectangle(100, 60, 600, 500), new Rectangle(108, 150, 584, 380),
             new Point(700, 60)},
            {"right, moved down onto the screen", new Dimension(316, 250),
             new Rectangle(100, -30, 600, 500), new Rectangle(108, 60, 584, 380),
             new Point(700, 24)},
            {"right, moved up onto the screen", new Dimension(316, 250),
             new Rectangle(100, 900, 600, 500), new Rectangle(108, 990, 584, 380),
             new Point(700, 774)},
            {"below the frame", new Dimension(316, 250), new Rectangle(100, 60, 1100, 500),
             new Rectangle(108, 150, 1084, 380), new Point(100, 560)},
            {"below, moved left onto the screen", new Dimension(400, 250),
             new Rectangle(1000, 60, 1100, 500), new Rectangle(1008, 150, 1084, 380),
             new Point(880, 560)},
            {"over the text of a maximised editor", new Dimension(316, 250), tall, tallText,
             new Point(8, 110)},
            {"over the text, moved left", new Dimension(700, 250),
             new Rectangle(600, 24, 680, 1000), new Rectangle(610, 110, 660, 880),
             new Point(580, 110)},
            {"over the text, moved up only as far as it must", new Dimension(316, 950), tall,
             tallText, new Point(8, 74)},
            {"larger than the screen", new Dimension(2000, 1200), tall, tallText,
             new Point(0, 24)},
            {"no frame", new Dimension(316, 250), null, tallText, null},
            {"no text area", new Dimension(316, 250), tall, null, null},
        };
        for (Object[] row : rows) {
            Dimension window = (Dimension)row[1];
            Point got = Viewer.besideEditor(window, (Rectangle)row[2], (Rectangle)row[3], screen);
            failures += check("beside the editor: " + row[0], got, row[4]);
            if (got != null) {
                failures += check("whole on the screen: " + row[0],
                                  screen.contains(new Rectangle(got, window)) ||
                                      window.width > screen.width ||
                                      window.height > screen.height,
                                  true);
            }
        }

        // Java's units at scale 2 on a 3200x2000 screen; the editor's rectangles in physical
        // pixels. name, window, frame, text, scale, expected place in Java's units
        Rectangle half = new Rectangle(0, 0, 1600, 1000);
        Dimension applet = new Dimension(300, 219);
        Object[][] scaled = {
            {"right of the frame", applet, new Rectangle(200, 120, 1400, 1000),
             new Rectangle(216, 300, 1368, 800), 2.0, new Point(800, 60)},
            {"right of an odd edge, never over it", applet, new Rectangle(201, 121, 1400, 1000),
             new Rectangle(217, 301, 1368, 800), 2.0, new Point(801, 61)},
            {"over the text of a maximised editor", applet, new Rectangle(0, 0, 3200, 2000),
             new Rectangle(16, 220, 3168, 1760), 2.0, new Point(8, 110)},
            {"below the frame", applet, new Rectangle(100, 60, 2800, 1200),
             new Rectangle(116, 240, 2768, 900), 2.0, new Point(50, 630)},
            {"at the screen's right edge", applet, new Rectangle(0, 0, 2600, 1000),
             new Rectangle(16, 220, 2568, 700), 2.0, new Point(1300, 0)},
            {"at 1.5, right of the frame", new Dimension(100, 100),
             new Rectangle(0, 0, 1349, 600), new Rectangle(10, 100, 1300, 400), 1.5,
             new Point(900, 0)},
            {"at 1, as without a scale", new Dimension(316, 250), new Rectangle(100, 60, 600, 500),
             new Rectangle(108, 150, 584, 380), 1.0, new Point(700, 60)},
            {"no frame", applet, null, new Rectangle(16, 220, 3168, 1760), 2.0, null},
        };
        for (Object[] row : scaled) {
            Dimension window = (Dimension)row[1];
            double scale = (Double)row[4];
            Rectangle units = scale == 1.5 ? new Rectangle(0, 0, 1000, 700)
                              : scale == 1.0 ? screen : half;
            Point got = Viewer.besideEditor(window, (Rectangle)row[2], (Rectangle)row[3], units,
                                            scale);
            failures += check("beside the scaled editor: " + row[0], got, row[5]);
        }

        // The editor's device pixel ratio as Java's scale. name, the editor's, whole scales
        // only, the scale given to Java
        String[][] scales = {
            {"2", "true", "2"},       {" 2 ", "true", "2"},       {"1.5", "true", "2"},
            {"1.25", "true", "1"},    {"0.4", "true", "1"},       {"1.5", "false", "1.5"},
            {"16", "true", "16"},     {"17", "true", null},       {"0", "true", null},
            {"-2", "true", null},     {"NaN", "true", null},      {"Infinity", "false", null},
            {"2x", "true", null},     {"", "true", null},         {null, "true", null},
        };
        for (String[] row : scales) {
            failures += check("ui scale for " + row[0] + (row[1].equals("true") ? "" : " (any)"),
                              Main.uiScale(row[0], Boolean.parseBoolean(row[1])), row[2]);
        }
        return failures;
    }

    /** Class name, sizes and parameter lookup of one tag. */
    private static int checkTag()
    {
        AppletTag tag =
            TagParser
                .parse("<applet code=pkg/Hello.class width=-20 height=abc"
                       + " name=n><param name=Width value=7><param name=Msg value=hi></applet>")
                .get(0);
        String[][] checks = {
            {"className", tag.className(), "pkg.Hello"},
            {"width -20", String.valueOf(tag.size("width")), "-1"},
            {"height abc", String.valueOf(tag.size("height")), "-1"},
            {"no such size", String.valueOf(tag.size("hspace")), "-1"},
            {"param any case", tag.parameter("MSG"), "hi"},
            {"param before attribute", tag.parameter("width"), "7"},
            {"attribute as parameter", tag.parameter("Name"), "n"},
            {"missing", String.valueOf(tag.parameter("none")), "null"},
            {"size read",
             String.valueOf(TagParser.parse("<applet code=A width=' 42 '>").get(0).size("width")),
             "42"},
            {"size before />",
             String.valueOf(TagParser.parse("<applet code=A height=200/>").get(0).size("height")),
             "200"},
            {"size in px",
             String.valueOf(TagParser.parse("<applet width=200px>").get(0).size("width")), "200"},
            {"size too large",
             String.valueOf(TagParser.parse("<applet width=99999999999>").get(0).size("width")),
             "-1"},
        };
        int failures = 0;
        for (String[] check : checks) {
            boolean ok = check[2].equals(check[1]);
            System.out.println((ok ? "PASS " : "FAIL ") + check[0] +
                               (ok ? "" : ": got " + check[1] + ", expected " + check[2]));
            failures += ok ? 0 : 1;
        }
        return failures;
    }
}
