CD  0  
     ":
         "a
 