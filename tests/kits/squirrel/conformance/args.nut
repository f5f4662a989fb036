print(vargv.len() + "\n");
print(vargv[0] + "\n");
