// The floor of a second process: a program that does nothing, linked as the library host is (the
// C run time alone), so that its start is what any start of the host costs at least.
int main()
{
    return 0;
}
