package rukoviewer;

import java.util.Collections;
import java.util.LinkedHashMap;
import java.util.Locale;
import java.util.Map;

/** One applet tag of a page: its attributes and params, names in lower case. */
final class AppletTag
{
    static final int DEFAULT_WIDTH = 300;
    static final int DEFAULT_HEIGHT = 200;

    final Map<String, String> attributes;
    final Map<String, String> params = new LinkedHashMap<>();

    AppletTag(Map<String, String> attributes)
    {
        this.attributes = Collections.unmodifiableMap(new LinkedHashMap<>(attributes));
    }

    String attribute(String name) { return attributes.get(name.toLowerCase(Locale.ROOT)); }

    /** The code attribute as written, or null. */
    String code() { return attribute("code"); }

    /** The class to load: the code attribute without ".class", slashes as dots. */
    String className()
    {
        String code = code();
        if (code == null) {
            return null;
        }
        code = code.trim();
        if (code.endsWith(".class")) {
            code = code.substring(0, code.length() - ".class".length());
        }
        return code.replace('/', '.');
    }

    /** What getParameter answers: a param, else an attribute of the tag. */
    String parameter(String name)
    {
        String key = name.toLowerCase(Locale.ROOT);
        String value = params.get(key);
        return value != null ? value : attributes.get(key);
    }

    /**
     * The size attribute as a positive number, or -1 when it is missing or not one. Read as
     * browsers read a length: the digits at its start, so "200/" (from height=200/>) and "200px"
     * read 200.
     */
    int size(String name)
    {
        String text = attribute(name);
        if (text == null) {
            return -1;
        }
        text = text.trim();
        int end = text.startsWith("+") ? 1 : 0;
        int start = end;
        while (end < text.length() && text.charAt(end) >= '0' && text.charAt(end) <= '9') {
            end++;
        }
        try {
            int value = Integer.parseInt(text.substring(start, end));
            return value > 0 ? value : -1;
        } catch (NumberFormatException e) {
            return -1; // no digits, or more than an int holds
        }
    }
}
