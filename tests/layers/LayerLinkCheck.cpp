// Linked with one layer in whole and only the layers below it: that it links is the check.
int main()
{
    return 0;
}
