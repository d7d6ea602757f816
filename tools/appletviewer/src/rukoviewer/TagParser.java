package rukoviewer;

import java.util.ArrayList;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Locale;
import java.util.Map;

/**
 * Finds the applet tags of a page and their params. Tag and attribute names in any case;
 * values in double quotes, single quotes or none, with spaces allowed around "=".
 */
final class TagParser
{
    private TagParser() {}

    /** How many tags past the limit are named by their code. */
    static final int NAMED_PAST_LIMIT = 20;

    /** The applet tags of a page: up to a limit read whole, the rest only counted. */
    static final class Tags
    {
        final List<AppletTag> read = new ArrayList<>();
        int pastLimit;
        /** The code attributes of the first tags past the limit (null for a tag without one). */
        final List<String> namedPastLimit = new ArrayList<>();
    }

    static List<AppletTag> parse(String html) { return parse(html, Integer.MAX_VALUE).read; }

    /** Reads at most limit tags whole: a page of endless tags costs no more than its text. */
    static Tags parse(String html, int limit)
    {
        Tags tags = new Tags();
        AppletTag current = null;
        int i = 0;
        int n = html.length();
        while (true) {
            int lt = html.indexOf('<', i);
            if (lt < 0) {
                break;
            }
            if (html.startsWith("<!--", lt)) {
                int end = html.indexOf("-->", lt + 4);
                i = end < 0 ? n : end + 3;
                continue;
            }
            int p = lt + 1;
            boolean closing = p < n && html.charAt(p) == '/';
            if (closing) {
                p++;
            }
            int nameStart = p;
            while (p < n && Character.isLetterOrDigit(html.charAt(p))) {
                p++;
            }
            if (p == nameStart) {
                i = lt + 1;
                continue;
            }
            String name = html.substring(nameStart, p).toLowerCase(Locale.ROOT);
            Map<String, String> attributes = new LinkedHashMap<>();
            i = readAttributes(html, p, attributes);
            if (name.equals("applet")) {
                current = null;
                if (!closing && tags.read.size() < limit) {
                    current = new AppletTag(attributes);
                    tags.read.add(current);
                } else if (!closing) {
                    if (tags.namedPastLimit.size() < NAMED_PAST_LIMIT) {
                        tags.namedPastLimit.add(attributes.get("code"));
                    }
                    tags.pastLimit++;
                }
            } else if (name.equals("param") && !closing && current != null) {
                String paramName = attributes.get("name");
                if (paramName != null) {
                    String value = attributes.get("value");
                    current.params.putIfAbsent(paramName.toLowerCase(Locale.ROOT),
                                               value == null ? "" : value);
                }
            }
        }
        return tags;
    }

    /** Reads attributes up to the closing '>' and returns the index after it. */
    private static int readAttributes(String s, int p, Map<String, String> into)
    {
        int n = s.length();
        while (true) {
            while (p < n && Character.isWhitespace(s.charAt(p))) {
                p++;
            }
            if (p >= n) {
                return n;
            }
            char c = s.charAt(p);
            if (c == '>') {
                return p + 1;
            }
            int nameStart = p;
            while (p < n && !Character.isWhitespace(s.charAt(p)) &&
                   "=>/\"'".indexOf(s.charAt(p)) < 0) {
                p++;
            }
            if (p == nameStart) {
                p++; // a stray '/', '=' or quote
                continue;
            }
            String name = s.substring(nameStart, p).toLowerCase(Locale.ROOT);
            int q = p;
            while (q < n && Character.isWhitespace(s.charAt(q))) {
                q++;
            }
            String value = "";
            if (q < n && s.charAt(q) == '=') {
                q++;
                while (q < n && Character.isWhitespace(s.charAt(q))) {
                    q++;
                }
                if (q < n && (s.charAt(q) == '"' || s.charAt(q) == '\'')) {
                    char quote = s.charAt(q);
                    int end = s.indexOf(quote, q + 1);
                    if (end < 0) {
                        end = n;
                    }
                    value = s.substring(q + 1, end);
                    p = Math.min(n, end + 1);
                } else {
                    int start = q;
                    while (q < n && !Character.isWhitespace(s.charAt(q)) && s.charAt(q) != '>') {
                        q++;
                    }
                    value = s.substring(start, q);
                    p = q;
                }
            }
            into.putIfAbsent(name, decodeEntities(value));
        }
    }

    static final int MAX_ENTITY = 10; // from '&' to ';'

    static String decodeEntities(String s) { return decodeEntities(s, null); }

    /** As decodeEntities(s), adding to looked[0] how many characters it looked at. */
    static String decodeEntities(String s, long[] looked)
    {
        if (s.indexOf('&') < 0) {
            return s;
        }
        StringBuilder out = new StringBuilder(s.length());
        long steps = 0;
        int i = 0;
        while (i < s.length()) {
            char c = s.charAt(i);
            steps++;
            // The longest entity read is "&#x10FFFF;": look no further for its ';', so that a
            // value of many '&' costs its length, not its length squared.
            int semi = -1;
            if (c == '&') {
                for (int j = i + 1; j < s.length() && j - i <= MAX_ENTITY; j++) {
                    steps++;
                    if (s.charAt(j) == ';') {
                        semi = j;
                        break;
                    }
                }
            }
            if (semi > i + 1) {
                String entity = s.substring(i + 1, semi);
                String text = entity(entity);
                if (text != null) {
                    out.append(text);
                    i = semi + 1;
                    continue;
                }
            }
            out.append(c);
            i++;
        }
        if (looked != null) {
            looked[0] += steps;
        }
        return out.toString();
    }

    private static String entity(String e)
    {
        switch (e) {
        case "amp":
            return "&";
        case "lt":
            return "<";
        case "gt":
            return ">";
        case "quot":
            return "\"";
        case "apos":
            return "'";
        case "nbsp":
            return "\u00a0";
        default:
            break;
        }
        try {
            int code;
            if (e.startsWith("#x") || e.startsWith("#X")) {
                code = Integer.parseInt(e.substring(2), 16);
            } else if (e.startsWith("#")) {
                code = Integer.parseInt(e.substring(1));
            } else {
                return null;
            }
            return Character.isValidCodePoint(code) ? new String(Character.toChars(code)) : null;
        } catch (NumberFormatException ex) {
            return null;
        }
    }
}
