CD
cd 
PATH
	path /z
cdrecord x
d:
  javac   a  b  