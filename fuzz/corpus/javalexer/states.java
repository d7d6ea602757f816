class A { /* open
 still */ String s = """
  x \""" y
  """; }
