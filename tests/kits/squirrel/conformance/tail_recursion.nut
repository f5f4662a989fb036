// A call in tail position reuses the caller's frame, so deep tail recursion
// does not overflow the stack.
function loopy(n)
{
    if(n>0){
        ::print("n="+n+"\n");
        return loopy(n-1);
    }
}
loopy(3);
function count(n, acc) {
    if (n == 0) return acc;
    return count(n - 1, acc + 1);
}
print(count(200000, 0) + "\n");
