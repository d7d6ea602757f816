package rukoviewer;

import java.util.ArrayList;
import java.util.List;
import java.util.Map;

/** Table test of the applet tag parser; exits non-zero on the first page that reads wrong. */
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

    public static void main(String[] args)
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
        System.exit(failures == 0 ? 0 : 1);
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
