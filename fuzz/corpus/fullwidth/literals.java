class L {
	char c = '　'; char d = '\''; char e = '\\';
	String s = "a\"b　"; String t = "//"; int x = 1 /* ／ */ ;
	String u = """
		　text \
		block \""" """
		""";
	int　y = ２;
}
