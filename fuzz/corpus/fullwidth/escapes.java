class E {
    \u002f\u002a opened
    　 */ int a = 0x1ａ + 1٣;
    char q = '\u005c''; int　e;
    String s = \u0022a"; int　f; \\u0061
    \u002f\u002f 日本語。
}
