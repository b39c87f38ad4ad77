// A plug-in file that loads but exports no createScene.
extern "C" int notAScene()
{
    return 0;
}
