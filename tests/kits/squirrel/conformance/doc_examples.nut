// Examples from the language reference, with the output it gives for them.
// Top-level locals are not named x, y or z: the class bodies below would
// capture them instead of reaching their members.
function geny(n)
{
    for(local i=1;i<=n;i+=1)
        yield i;
    return null;
}
local gtor=geny(10);
local gx;
while(gx=resume gtor) print(gx+"\n");

function test(a,b,...)
{
    for(local i = 0; i< vargv.len(); i++)
    {
        ::print("varparam "+i+" = "+vargv[i]+"\n");
    }
    foreach(i,val in vargv)
    {
        ::print("varparam "+i+" = "+val+"\n");
    }
}
test("goes in a","goes in b",0,1,2);

local function tuna(a,b,c)
{
    return a+b-c;
}
print(tuna(1, 2, 3) + "\n");

T <- {}
function T::ciao(a,b,c)
{
    return a+b-c;
}
print(T.ciao(5, 2, 1) + "\n");

function withDefault(v = 2 * 21) { return v; }
print(withDefault() + " " + withDefault(7) + "\n");

function join(arr) { local s = ""; foreach (i, v in arr) s += (i ? "," : "") + v; return s; }
local arr = [2,3,5,8,3,5,1,2,6];
arr.sort(@(a,b) a <=> b);
print(join(arr) + "\n");
arr.sort(@(a,b) -(a <=> b));
print(join(arr) + "\n");

local x2=10,y2=20
local testy="I'm testy"
function foo(a,b)
{
    ::print(testy);
    return a+b+x2+y2;
}
print(" " + foo(1, 2) + "\n");

class Vector3 {
    constructor(...)
    {
        if(vargv.len() >= 3) {
            x = vargv[0];
            y = vargv[1];
            z = vargv[2];
        }
    }
    function _add(other)
    {
        return ::Vector3(x+other.x,y+other.y,z+other.z);
    }
    x = 0;
    y = 0;
    z = 0;
}
local v0 = Vector3(1,2,3)
local v1 = Vector3(11,12,13)
local v2 = v0 + v1;
::print(v2.x+","+v2.y+","+v2.z+"\n");

class Foo {
    function DoSomething() {
        ::print("I'm the base");
    }
    function DoIt()
    {
        DoSomething();
    }
};
class SuperFoo extends Foo {
    function DoSomething() {
        ::print("I'm the derived");
    }
    function DoIt() {
        base.DoIt();
    }
}
local inst = SuperFoo();
inst.DoIt();
print("\n");
print(typeof(SuperFoo.getbase()) + "\n");

local t=
{
    foo="I'm foo",
    [123]="I'm not foo"
}
if("foo" in t) print("yep\n");
if(123 in t) print("yep 123\n");

::a <- {
    test1=1234
    deleteme="now"
}
delete a.test1
print(delete a.deleteme); //this will print the string "now"
print("\n" + a.len() + "\n");
