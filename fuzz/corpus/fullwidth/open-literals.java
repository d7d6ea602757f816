"\　
'\
　
"abc
＋ /* open