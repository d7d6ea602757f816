/* A file that javac reads, not compiles: the cases where a scanner goes wrong. */
class Tricky /* // inside a block comment */ {
    char quote = '"', apostrophe = '\'', backslash = '\\';
    String slashes = "// not a comment", stars = "/* nor this */";
    String escaped = "a \"quoted\" word \\", empty = "", last = "\\";
    /**/ int afterEmptyComment; /***/ int afterStars; /* * / */ int x;
    // a line comment with "quotes" and 'c' and /* an opener
    int y; // and */ a closer
    /* a block comment
       // with a line comment in it
       "and a string"
    */ int z = 1/2/3;
    String block = """
        a text block with "quotes", ""two"", \""" and \\
        /* no comment */ // nor here
        a line joined \
        here""";
    String tight = """
        end""" + """
        again""";
    int \u0061\u0062 = 1;          // an identifier written with escapes
    \u0069nt escapedKeyword = 2;  // "int" with its first letter escaped
    char e = '\u0041', q = '\u005c'';
    String s = "\u3042\u3044 \\u0022 still inside";
    int afterDoubleBackslash = 3; // \\u000a stays a comment
    \u002f\u002f a comment whose slashes are escapes
    \u002f* an escaped opener */ int w;
    int v = 0/**/+/**/1;
    char star = '*', slash = '/';
    String url = "http://example.com/*x*/";
    @SuppressWarnings("unchecked") @java.lang.Deprecated @ interface Spaced {}
    double d = .5e-3 + 1.e2 + 0x1.8p3 + 1_000.0_1f + 0b1010L + 017 + 0xCAFE_BABEL;
    int 日本語 = 4, x$y_z = 5, _x = 6; String 文字 = "こんにちは";
    Object o = null; boolean t = true, f = false;
    int[] a = {1,2,3}; long l = a.length-1L;
    var record = 1; int yield = 2, sealed = 3, permits = 4;
}
