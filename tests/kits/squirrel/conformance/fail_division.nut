local zero = 0;
print("x\n");
print(10 / zero);
