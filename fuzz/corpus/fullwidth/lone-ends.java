a
bc　 // x　/* 　
 */ａ