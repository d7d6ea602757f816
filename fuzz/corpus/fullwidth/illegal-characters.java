int a​b = \u201d; s = ”x”;
#`\ \u00G1 Ａ 、
