<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
<context>
    <name>AnswerParse</name>
    <message>
        <location filename="../services/answerparse.cpp" line="+14"/>
        <source>JSON 解析失败: </source>
        <translation>Could not parse the JSON answer: </translation>
    </message>
    <message>
        <location line="+8"/>
        <source>未知错误</source>
        <translation>unknown error</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>API返回错误: %1</source>
        <translation>The server returned an error: %1</translation>
    </message>
</context>
<context>
    <name>CaptureToolbar</name>
    <message>
        <location filename="../capture/capturetoolbar.cpp" line="+51"/>
        <source>单击选择移动 | 双击切换背景</source>
        <translation>Click: select and move | Double-click: switch background</translation>
    </message>
    <message>
        <location line="+12"/>
        <source>单击画笔 | 双击荧光笔：&lt;br&gt;ctrl直线，alt虚线&lt;br&gt;shift水平或垂直线，可组合</source>
        <translation>Click: pen | Double-click: highlighter&lt;br&gt;Ctrl: straight line, Alt: dashed&lt;br&gt;Shift: horizontal or vertical; keys combine</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>矩形：ctrl实心，shift:正方形，alt虚线，可组合</source>
        <translation>Rectangle: Ctrl filled, Shift square, Alt dashed; keys combine</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>圆形：ctrl实心，shift:正圆，alt虚线，可组合</source>
        <translation>Ellipse: Ctrl filled, Shift circle, Alt dashed; keys combine</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>多边形：左键添加顶点，右键完成闭合。&lt;br&gt;ctrl实心，alt虚线</source>
        <translation>Polygon: left-click adds a point, right-click closes it.&lt;br&gt;Ctrl filled, Alt dashed</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>箭头：shift水平或垂直箭头</source>
        <translation>Arrow: Shift for horizontal or vertical</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>标号</source>
        <translation>Numbered step</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>马赛克</source>
        <translation>Pixelate</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>单击橡皮擦 | 双击清空画布(Alt+D)</source>
        <translation>Click: eraser | Double-click: clear canvas (Alt+D)</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>文本</source>
        <translation>Text</translation>
    </message>
    <message>
        <location line="+26"/>
        <source>选择画笔颜色 (滚动鼠标可快速切换颜色)</source>
        <translation>Pen colour (scroll the wheel to switch quickly)</translation>
    </message>
    <message>
        <location line="+18"/>
        <source>撤消(Ctrl+Z)</source>
        <translation>Undo (Ctrl+Z)</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>重做(Ctrl+Y)</source>
        <translation>Redo (Ctrl+Y)</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>桌面钉图(Ctrl+D)</source>
        <translation>Pin to desktop (Ctrl+D)</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>提取选中区域文字</source>
        <translation>Recognize text in the selection</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>翻译选中文本</source>
        <translation>Translate text in the selection</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>长截图(Alt+S)</source>
        <translation>Scrolling capture (Alt+S)</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>保存图片(Ctrl+S)</source>
        <translation>Save image (Ctrl+S)</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>复制截图(Ctrl+C)</source>
        <translation>Copy capture (Ctrl+C)</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>退出当前截图(Esc)</source>
        <translation>Close this capture (Esc)</translation>
    </message>
</context>
<context>
    <name>CaptureWidget</name>
    <message>
        <location filename="../capture/captureoutput.cpp" line="+129"/>
        <source>  按 Esc 放弃</source>
        <translation>  Press Esc to cancel</translation>
    </message>
    <message>
        <location line="+20"/>
        <location line="+83"/>
        <source>错误</source>
        <translation>Error</translation>
    </message>
    <message>
        <location line="-83"/>
        <location line="+75"/>
        <location line="+2"/>
        <source>无法读取图片！</source>
        <translation>Could not read the image.</translation>
    </message>
    <message numerus="yes">
        <location line="+1"/>
        <source>有 %n 个图片文件无法读取，例如：
%1</source>
        <translation>
            <numerusform>%n image file could not be read, for example:
%1</numerusform>
            <numerusform>%n image files could not be read, for example:
%1</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <location line="+3"/>
        <source>一次最多粘贴 %1 个图片文件，其余 %n 个没有粘贴。</source>
        <translation>
            <numerusform>One paste takes at most %1 image files; the other %n was not pasted.</numerusform>
            <numerusform>One paste takes at most %1 image files; the other %n were not pasted.</numerusform>
        </translation>
    </message>
    <message>
        <location line="+21"/>
        <source>启动画笔</source>
        <translation>Pen</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>钉住截图</source>
        <translation>Pin to desktop</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>截取长图</source>
        <translation>Scrolling capture</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>识别截图</source>
        <translation>Recognize text</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>翻译文本</source>
        <translation>Translate text</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>保存图片</source>
        <translation>Save image</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>复制图片</source>
        <translation>Copy image</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>粘贴图片</source>
        <translation>Paste image</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>清空画布</source>
        <translation>Clear canvas</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>取消截图</source>
        <translation>Cancel capture</translation>
    </message>
    <message>
        <location filename="../capture/capturepaint.cpp" line="+237"/>
        <source>颜色代码复制成功！</source>
        <translation>Colour code copied</translation>
    </message>
    <message>
        <location filename="../capture/capturetools.cpp" line="+319"/>
        <source>选择颜色</source>
        <translation>Choose colour</translation>
    </message>
    <message>
        <location filename="../capture/capturewidget.cpp" line="+183"/>
        <source>Snipora助手，单击截图，双击全屏截图</source>
        <translation>Snipora: click to capture, double-click for full screen</translation>
    </message>
    <message>
        <location filename="../capture/capturehotkeys.cpp" line="+51"/>
        <source>快速截图</source>
        <translation>Quick capture</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>全屏截图</source>
        <translation>Full-screen capture</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>任意截图</source>
        <translation>Free-form capture</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>放大镜</source>
        <translation>Magnifier</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>关闭退出</source>
        <translation>Close/exit</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>清除画布</source>
        <translation>Clear canvas</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>长截图</source>
        <translation>Scrolling capture</translation>
    </message>
    <message>
        <location filename="../capture/capturelifecycle.cpp" line="+248"/>
        <source>截屏失败：</source>
        <translation>Screenshot failed: </translation>
    </message>
</context>
<context>
    <name>FloatWindow</name>
    <message>
        <location filename="../shell/floatwindow.cpp" line="+81"/>
        <source>单击：快速截图&lt;br&gt;双击：全屏截图&lt;br&gt;右击：快捷菜单</source>
        <translation>Click: quick capture&lt;br&gt;Double-click: full screen&lt;br&gt;Right-click: menu</translation>
    </message>
    <message>
        <location line="+110"/>
        <source>截</source>
        <translation>S</translation>
    </message>
</context>
<context>
    <name>HotkeyEdit</name>
    <message>
        <location filename="../settings/hotkeyedit.cpp" line="+39"/>
        <source>请配合 Ctrl、Alt 或 Win 键（F1–F24、Print 等功能键可单独使用）</source>
        <translation>Combine with Ctrl, Alt or Win (function keys such as F1–F24 and Print work alone)</translation>
    </message>
    <message>
        <location line="+100"/>
        <source>这个键不能用作全局快捷键，请换用字母、数字、F1–F24、Print 或空格键</source>
        <translation>This key cannot be a global hotkey: use a letter, a digit, F1–F24, Print or Space</translation>
    </message>
</context>
<context>
    <name>ImageFile</name>
    <message>
        <location filename="../imagefile/imagefile.cpp" line="+88"/>
        <source>文件夹不存在</source>
        <translation>the folder does not exist</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>没有写入该文件夹的权限</source>
        <translation>no permission to write to the folder</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>无法在该位置创建文件</source>
        <translation>cannot create a file there</translation>
    </message>
    <message>
        <location line="-47"/>
        <source>磁盘空间不足（剩余 %1 KB）</source>
        <translation>not enough disk space (%1 KB left)</translation>
    </message>
    <message>
        <location line="+62"/>
        <source>写入失败</source>
        <translation>write failed</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>无法写入该位置</source>
        <translation>cannot write there</translation>
    </message>
    <message>
        <location line="-56"/>
        <source>%1（%2）</source>
        <translation>%1 (%2)</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>%1 是另一个用户的链接，为安全起见不会写入它所指的文件</source>
        <translation>%1 is a link of another user; for safety the file it points to is not written</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>%1 是指向不存在文件的链接，为安全起见不会创建它所指的文件</source>
        <translation>%1 is a link to a file that does not exist; for safety that file is not created</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>%1 不是普通文件</source>
        <translation>%1 is not a regular file</translation>
    </message>
    <message>
        <location line="+75"/>
        <source>文件名没有扩展名，请使用 .png 或 .jpg</source>
        <translation>the file name has no extension; use .png or .jpg</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>不支持的图片格式“.%1”，请使用 .png 或 .jpg</source>
        <translation>unsupported image format “.%1”; use .png or .jpg</translation>
    </message>
    <message>
        <location line="+23"/>
        <source>图片编码失败（%1）</source>
        <translation>could not encode the image (%1)</translation>
    </message>
    <message>
        <location line="+30"/>
        <source>保存图片</source>
        <translation>Save image</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>错误</source>
        <translation>Error</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>图片无法保存到
%1

原因：%2</source>
        <translation>The image could not be saved to
%1

Reason: %2</translation>
    </message>
</context>
<context>
    <name>LibreTranslateAPI</name>
    <message>
        <location filename="../services/libretranslateapi.cpp" line="+52"/>
        <source>翻译服务器的默认地址（本机 8199 端口）被本机另一个用户的程序占用，为保护您的文字和密钥，没有发送。请在设置中填写您自己的翻译服务器。</source>
        <translation>The default translation server address (port 8199 on this computer) is taken by another user&apos;s program, so nothing was sent, to protect your text and key. Enter your own translation server in the settings.</translation>
    </message>
</context>
<context>
    <name>LongShotSession</name>
    <message>
        <location filename="../longshot/longshotsession.cpp" line="+40"/>
        <source>自动滚动</source>
        <translation>Auto-scroll</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>停止自动滚动 (Esc)</source>
        <translation>Stop auto-scroll (Esc)</translation>
    </message>
    <message>
        <location line="+205"/>
        <source>请向下滚动，到底部后点击停止</source>
        <translation>Scroll down, then click Stop at the bottom</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>停止并生成长图</source>
        <translation>Stop and stitch</translation>
    </message>
    <message>
        <location line="+153"/>
        <source>已达到高度上限（%1 像素），正在生成长图…</source>
        <translation>Height limit reached (%1 px), making the picture…</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>正在生成长图…</source>
        <translation>Making the picture…</translation>
    </message>
    <message numerus="yes">
        <location line="+51"/>
        <source>有 %n 处未能拼接（滚动过快，或相邻两帧只有空白相同）：断开处前后的内容不相连，中间可能缺少一段。</source>
        <translation>
            <numerusform>%n place could not be joined (scrolled too fast, or neighbouring frames had only blank space in common): the content either side of the break does not connect, and a part may be missing.</numerusform>
            <numerusform>%n places could not be joined (scrolled too fast, or neighbouring frames had only blank space in common): the content either side of a break does not connect, and a part may be missing.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <location line="+5"/>
        <source>有 %n 处未能拼接：断开处之后的一段内容在长图中重复出现。</source>
        <translation>
            <numerusform>%n place could not be joined: the part after the break repeats content already in the picture.</numerusform>
            <numerusform>%n places could not be joined: the part after the break repeats content already in the picture.</numerusform>
        </translation>
    </message>
    <message>
        <location line="+2"/>
        <source>已达到高度上限（%1 像素），长图在此停止；页面在下方还有内容。</source>
        <translation>Stopped at the height limit (%1 px); the page goes on below.</translation>
    </message>
</context>
<context>
    <name>Loupe</name>
    <message>
        <location filename="../capture/loupe.cpp" line="+49"/>
        <source>RGB：</source>
        <translation>RGB: </translation>
    </message>
    <message>
        <location line="+1"/>
        <source>HEX：</source>
        <translation>HEX: </translation>
    </message>
    <message>
        <location line="+1"/>
        <source>%1
Shift：切换颜色格式
 C 或右键复制颜色代码</source>
        <translation>%1
Shift: switch format
C / right-click: copy</translation>
    </message>
</context>
<context>
    <name>OcrEngine</name>
    <message>
        <location filename="../services/ocrengine.cpp" line="+49"/>
        <source>未安装语言 %1 的识别数据，请安装软件包 %2。</source>
        <translation>No recognition data for language %1 is installed. Install the package %2.</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>选中区域里没有找到文字。</source>
        <translation>No text found in the selection.</translation>
    </message>
    <message>
        <location line="+33"/>
        <source>文字识别引擎无法启动，请检查 %1 中的语言数据。</source>
        <translation>The text recognition engine could not start. Check the language data in %1.</translation>
    </message>
    <message>
        <location line="+188"/>
        <source>文字识别引擎尚未加载。</source>
        <translation>The text recognition engine is not loaded yet.</translation>
    </message>
    <message>
        <location line="+23"/>
        <source>文字识别失败，请重新操作。</source>
        <translation>Text recognition failed. Please try again.</translation>
    </message>
</context>
<context>
    <name>PinToolbar</name>
    <message>
        <location filename="../pin/pintoolbar.cpp" line="+35"/>
        <source>选择 / 拖拽已画图形</source>
        <translation>Select / move drawn shapes</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>平滑画笔(支持真实压感/速度压感)：ctrl直线，alt虚线&lt;br&gt;shift水平或垂直线，可组合</source>
        <translation>Smooth pen (tablet or speed pressure): Ctrl straight line, Alt dashed&lt;br&gt;Shift: horizontal or vertical; keys combine</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>矩形：ctrl实心，shift:正方形，alt虚线，可组合</source>
        <translation>Rectangle: Ctrl filled, Shift square, Alt dashed; keys combine</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>圆形：ctrl实心，shift:正圆，alt虚线，可组合</source>
        <translation>Ellipse: Ctrl filled, Shift circle, Alt dashed; keys combine</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>多边形：左键添加顶点，右键完成闭合。&lt;br&gt;ctrl实心，alt虚线</source>
        <translation>Polygon: left-click adds a point, right-click closes it.&lt;br&gt;Ctrl filled, Alt dashed</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>箭头：shift水平或垂直箭头</source>
        <translation>Arrow: Shift for horizontal or vertical</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>标号</source>
        <translation>Numbered step</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>马赛克</source>
        <translation>Pixelate</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>橡皮擦 (双击清空所有Alt+D)</source>
        <translation>Eraser (double-click clears all, Alt+D)</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>文本</source>
        <translation>Text</translation>
    </message>
    <message>
        <location line="+34"/>
        <source>撤消(Ctrl+Z)</source>
        <translation>Undo (Ctrl+Z)</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>重做(Ctrl+Y)</source>
        <translation>Redo (Ctrl+Y)</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>保存为图片</source>
        <translation>Save as image</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>复制图片</source>
        <translation>Copy image</translation>
    </message>
</context>
<context>
    <name>PinWidget</name>
    <message>
        <location filename="../pin/pinannotate.cpp" line="+320"/>
        <source>错误</source>
        <translation>Error</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>无法读取图片！</source>
        <translation>Could not read the image.</translation>
    </message>
    <message>
        <location filename="../pin/pinwidget.cpp" line="+28"/>
        <source>显示工具条</source>
        <translation>Show toolbar</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>隐藏工具条</source>
        <translation>Hide toolbar</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>缩小图片</source>
        <translation>Shrink</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>放大图片</source>
        <translation>Restore size</translation>
    </message>
    <message>
        <location line="+245"/>
        <source>图片复制成功！</source>
        <translation>Image copied</translation>
    </message>
    <message>
        <location line="+46"/>
        <source>操作提示</source>
        <translation>Snipora</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>这张贴图上的标注还没有保存或复制，关闭后无法找回。

确定关闭吗？</source>
        <translation>The marks on this pinned image were neither saved nor copied; closing it loses them for good.

Close it anyway?</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>关闭贴图</source>
        <translation>Close the pin</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <location line="+33"/>
        <source>复制图片</source>
        <translation>Copy image</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>粘贴图片</source>
        <translation>Paste image</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>保存图片</source>
        <translation>Save image</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
</context>
<context>
    <name>PreviewDialog</name>
    <message>
        <location filename="../longshot/previewdialog.cpp" line="+28"/>
        <source>保存图片</source>
        <translation>Save image</translation>
    </message>
    <message>
        <location line="+22"/>
        <source>长截图预览</source>
        <translation>Scrolling capture preview</translation>
    </message>
    <message>
        <location line="+32"/>
        <source>复制</source>
        <translation>Copy</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>保存</source>
        <translation>Save</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <location line="+41"/>
        <source>保存失败</source>
        <translation>Save failed</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>图片保存失败：%1
%2</source>
        <translation>Could not save the image: %1
%2</translation>
    </message>
</context>
<context>
    <name>RecordPanel</name>
    <message>
        <location filename="../record/recordpanel.cpp" line="+37"/>
        <location line="+29"/>
        <source>暂停</source>
        <translation>Pause</translation>
    </message>
    <message>
        <location line="-27"/>
        <source>停止</source>
        <translation>Stop</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <location line="+25"/>
        <source>继续</source>
        <translation>Resume</translation>
    </message>
</context>
<context>
    <name>ResultWindow</name>
    <message>
        <location filename="../services/resultwindow.cpp" line="+32"/>
        <source>点击右键可选择要翻译的语种！</source>
        <translation>Right-click to choose the language to translate into</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>

……（共 %1 个字符，这里只显示前 %2 个；“复制全部”复制完整文本）</source>
        <translation>

… (%1 characters in all; only the first %2 are shown here. “Copy all” copies the whole text.)</translation>
    </message>
    <message>
        <location line="+10"/>
        <source>复制全部</source>
        <translation>Copy all</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>翻译文本</source>
        <translation>Translate</translation>
    </message>
    <message>
        <location line="+4"/>
        <location line="+49"/>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <location line="-25"/>
        <source>中文</source>
        <translation>Chinese</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>英文</source>
        <translation>English</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>德语</source>
        <translation>German</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>俄语</source>
        <translation>Russian</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>法语</source>
        <translation>French</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>韩语</source>
        <translation>Korean</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>日语</source>
        <translation>Japanese</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>泰语</source>
        <translation>Thai</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>土耳其语</source>
        <translation>Turkish</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>西班牙语</source>
        <translation>Spanish</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>意大利语</source>
        <translation>Italian</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>越南语</source>
        <translation>Vietnamese</translation>
    </message>
    <message>
        <location line="+31"/>
        <source>正在识别文字，请稍候…</source>
        <translation>Recognizing text, please wait…</translation>
    </message>
    <message>
        <location line="+39"/>
        <source>二维码：</source>
        <translation>QR code:</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>条形码：</source>
        <translation>Barcode:</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>复制</source>
        <translation>Copy</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>打开</source>
        <translation>Open</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>用默认浏览器打开这个网址</source>
        <translation>Open this address in the default browser</translation>
    </message>
</context>
<context>
    <name>ServiceLimits</name>
    <message>
        <location filename="../services/servicelimits.cpp" line="+31"/>
        <source>请求超时（%1 秒内没有完成）</source>
        <translation>The request timed out (not done within %1 seconds)</translation>
    </message>
    <message>
        <location line="-19"/>
        <source>服务器的回答超过 %1 MB，已中止</source>
        <translation>The server’s answer exceeded %1 MB and was stopped</translation>
    </message>
</context>
<context>
    <name>SettingsDialog</name>
    <message>
        <location filename="../settings/settingsdialog.cpp" line="+68"/>
        <source>设置中心 - Snipora v1.3</source>
        <translation>Settings - Snipora v1.3</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>🚀 通用设置</source>
        <translation>🚀 General</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>开机自动启动</source>
        <translation>Start at login</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>开启浮动菜单</source>
        <translation>Floating launcher</translation>
    </message>
    <message>
        <location line="+11"/>
        <source>文字识别与翻译</source>
        <translation>Text recognition and translation</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>文字识别…</source>
        <translation>Recognition…</translation>
    </message>
    <message>
        <location line="-14"/>
        <source>按逻辑尺寸输出</source>
        <translation>Output at logical size</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>在高分辨率屏幕上按缩放前的尺寸输出截图，文件更小但不够清晰</source>
        <translation>On high-density screens, save captures at their unscaled size: smaller files, less sharp</translation>
    </message>
    <message>
        <location line="+21"/>
        <source>自动</source>
        <translation>Automatic</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>界面语言:</source>
        <translation>Language:</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>（重新启动 Snipora 后生效）</source>
        <translation>(applies when Snipora restarts)</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>⌨️ 快捷键设置（先点击，再按组合键设置）</source>
        <translation>⌨️ Shortcuts (click a field, then press the keys)</translation>
    </message>
    <message>
        <location line="+16"/>
        <source>&amp;快速截图:</source>
        <translation>&amp;Quick capture:</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>&amp;全屏截图:</source>
        <translation>&amp;Full screen:</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>&amp;任意截图:</source>
        <translation>F&amp;ree-form:</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>&amp;截取长图:</source>
        <translation>&amp;Scrolling:</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>&amp;清除画布:</source>
        <translation>&amp;Clear canvas:</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>&amp;关闭退出:</source>
        <translation>Close/&amp;exit:</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>快速截图：</source>
        <translation>Quick capture:</translation>
    </message>
    <message>
        <location line="+32"/>
        <source>桌面的全局快捷键服务没有绑定以上组合键，它们在这里不起作用。</source>
        <translation>The desktop&apos;s global shortcut service did not bind the keys above, so they do not work here. </translation>
    </message>
    <message>
        <location line="+1"/>
        <source>此桌面（Wayland）不允许程序注册全局快捷键，以上组合键在这里不起作用。</source>
        <translation>This desktop (Wayland) does not let applications register global shortcuts, so the keys above do not work here. </translation>
    </message>
    <message>
        <location line="+1"/>
        <source>请在桌面自带的键盘快捷键设置中添加自定义快捷键，命令填写 &lt;b&gt;snipora gui&lt;/b&gt;（快速截图）、&lt;b&gt;snipora gui --freeform&lt;/b&gt;（任意截图）或 &lt;b&gt;snipora full&lt;/b&gt;（全屏截图到剪贴板）。</source>
        <translation>Add custom shortcuts in your desktop&apos;s keyboard settings with the command &lt;b&gt;snipora gui&lt;/b&gt; (quick capture), &lt;b&gt;snipora gui --freeform&lt;/b&gt; (free-form capture) or &lt;b&gt;snipora full&lt;/b&gt; (full screen to the clipboard).</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>以上组合键交给桌面的全局快捷键服务：桌面可能先请你确认，也可以在它自己的快捷键设置中改成别的组合键。</source>
        <translation>These combinations are handed to the desktop&apos;s global shortcut service: it may ask you to confirm them first, and you can change them in its own shortcut settings.</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>🖊️ 默认参数</source>
        <translation>🖊️ Defaults</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>默认颜色:</source>
        <translation>Pen colour:</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>默认粗细:</source>
        <translation>Pen width:</translation>
    </message>
    <message>
        <location line="+5"/>
        <source> 像素</source>
        <translation> px</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>长截图（手动滚动或自动滚动）达到这个高度时停止</source>
        <translation>A long screenshot (scrolled by hand or automatically) stops at this height</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>长截图高度上限:</source>
        <translation>Long screenshot height limit:</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>&lt;b&gt;Snipora工具&lt;/b&gt;是一款极简易用且功能强大的截图神器！&lt;p&gt;如果你觉得好用，请推荐给你的朋友！</source>
        <translation>&lt;b&gt;Snipora&lt;/b&gt; is a simple yet powerful screenshot tool.&lt;p&gt;If you like it, tell your friends!</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>保存设置</source>
        <translation>Save settings</translation>
    </message>
    <message>
        <location line="+46"/>
        <source>%1（%2）</source>
        <translation>%1 (%2)</translation>
    </message>
    <message>
        <location line="+12"/>
        <source>以下组合键已被其他程序占用，按下时不会触发 Snipora：%1</source>
        <translation>Another program holds these combinations; pressing them will not reach Snipora: %1</translation>
    </message>
    <message>
        <location line="+0"/>
        <location line="+64"/>
        <source>、</source>
        <translation>, </translation>
    </message>
    <message>
        <location line="-20"/>
        <location line="+18"/>
        <location line="+13"/>
        <source>操作提示</source>
        <translation>Snipora</translation>
    </message>
    <message>
        <location line="-30"/>
        <source>以下组合键已被其他程序占用，保存后按下也不会触发 Snipora：

%1

请换一个组合键，或先在占用它的程序中释放。</source>
        <translation>Another program holds these combinations; once saved, pressing them will still not reach Snipora:

%1

Choose another combination, or free it in the program that holds it first.</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>返回修改</source>
        <translation>Go back</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>仍然保存</source>
        <translation>Save anyway</translation>
    </message>
    <message>
        <location line="+12"/>
        <source>快捷键设置存在冲突，请检查并重新设置！</source>
        <translation>Two shortcuts are the same. Please change one of them.</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>重复的组合键：%1</source>
        <translation>Used more than once: %1</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>（%1 是放大镜的快捷键）</source>
        <translation> (%1 is the magnifier&apos;s hotkey)</translation>
    </message>
    <message>
        <location line="+11"/>
        <source>开机自动启动未能开启</source>
        <translation>Start at login could not be turned on</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>开机自动启动未能关闭</source>
        <translation>Start at login could not be turned off</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>，其余设置已保存。

</source>
        <translation>; the other settings were saved.

</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>保存失败</source>
        <translation>Save failed</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>设置没有保存。

原因：%1</source>
        <translation>The settings were not saved.

Reason: %1</translation>
    </message>
</context>
<context>
    <name>SettingsStore</name>
    <message>
        <location filename="../settings/settingsstore.cpp" line="+27"/>
        <source>%1 是另一个用户的链接，为安全起见不会写入</source>
        <translation>%1 is a link of another user; for safety it is not written</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>%1 是指向不存在文件的链接，为安全起见不会写入</source>
        <translation>%1 is a link to a file that does not exist; for safety it is not written</translation>
    </message>
    <message>
        <location line="+3"/>
        <location line="+210"/>
        <source>%1 不是普通文件</source>
        <translation>%1 is not a regular file</translation>
    </message>
    <message>
        <location line="-5"/>
        <source>%1 是一个文件夹</source>
        <translation>%1 is a folder</translation>
    </message>
    <message>
        <location line="+10"/>
        <source>没有写入 %1 的权限</source>
        <translation>no permission to write %1</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>无法创建文件夹 %1</source>
        <translation>cannot create the folder %1</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>无法在 %1 中写入文件（没有权限或磁盘已满）</source>
        <translation>cannot write a file in %1 (no permission, or the disk is full)</translation>
    </message>
    <message>
        <location line="+28"/>
        <location line="+21"/>
        <source>写入不完整，磁盘可能已满</source>
        <translation>the file was not written completely; the disk may be full</translation>
    </message>
    <message>
        <location line="+106"/>
        <source>程序路径含有控制字符：</source>
        <translation>the program path contains control characters: </translation>
    </message>
    <message>
        <location line="+8"/>
        <source>无法创建文件夹 </source>
        <translation>cannot create the folder </translation>
    </message>
    <message>
        <location line="+1"/>
        <source>（该位置已有同名文件）</source>
        <translation> (a file of that name is in the way)</translation>
    </message>
    <message>
        <location line="-383"/>
        <location line="+401"/>
        <location line="+19"/>
        <source>：</source>
        <translation>: </translation>
    </message>
</context>
<context>
    <name>ShellMenus</name>
    <message>
        <location filename="../shell/shellmenus.cpp" line="+32"/>
        <source>放大镜需要全局鼠标位置，而 Wayland 桌面不向程序提供它，所以此处不可用。</source>
        <translation>The magnifier needs the global pointer position, which Wayland desktops do not give to applications, so it is not available here.</translation>
    </message>
    <message>
        <location line="+7"/>
        <location line="+21"/>
        <source>快速截图</source>
        <translation>Quick capture</translation>
    </message>
    <message>
        <location line="-19"/>
        <location line="+21"/>
        <source>全屏截图</source>
        <translation>Full screen</translation>
    </message>
    <message>
        <location line="-19"/>
        <location line="+21"/>
        <source>自由截图</source>
        <translation>Free-form</translation>
    </message>
    <message>
        <location line="-19"/>
        <location line="+21"/>
        <source>长截图</source>
        <translation>Long screenshot</translation>
    </message>
    <message>
        <location line="-18"/>
        <location line="+21"/>
        <source>放大镜</source>
        <translation>Magnifier</translation>
    </message>
    <message>
        <location line="-20"/>
        <source>设置中心</source>
        <translation>Settings</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>退出工具</source>
        <translation>Quit</translation>
    </message>
    <message>
        <location line="+19"/>
        <source>快捷键：Alt+M</source>
        <translation>Shortcut: Alt+M</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>参数设置</source>
        <translation>Settings</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>隐藏浮窗</source>
        <translation>Hide launcher</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>退出软件</source>
        <translation>Quit</translation>
    </message>
</context>
<context>
    <name>ShellPrompts</name>
    <message>
        <location filename="../shell/shellprompts.cpp" line="+35"/>
        <source>操作提示：</source>
        <translation>Quit Snipora</translation>
    </message>
    <message numerus="yes">
        <location line="-19"/>
        <source>退出会关闭桌面上的 %n 张贴图</source>
        <translation>
            <numerusform>Quitting closes %n pinned image on the desktop</numerusform>
            <numerusform>Quitting closes %n pinned images on the desktop</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <location line="+2"/>
        <source>，其中 %n 张的标注尚未保存</source>
        <translation>
            <numerusform>, %n with unsaved marks</numerusform>
            <numerusform>, %n with unsaved marks</numerusform>
        </translation>
    </message>
    <message>
        <location line="+2"/>
        <source>。</source>
        <translation>.</translation>
    </message>
    <message>
        <location line="+33"/>
        <source>你确定要退出Snipora工具吗？

也可以选择后台继续运行哦！方便随时使用！</source>
        <translation>Do you want to quit Snipora?

You can also keep it running in the background, ready whenever you need it.</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>后台运行</source>
        <translation>Keep running</translation>
    </message>
    <message>
        <location line="+1"/>
        <location line="+12"/>
        <source>退出</source>
        <translation>Quit</translation>
    </message>
    <message>
        <location line="-4"/>
        <source>你确定要退出Snipora工具吗？

也可以选择隐藏哦！方便你随时使用！</source>
        <translation>Do you want to quit Snipora?

You can also just hide the launcher and keep Snipora ready.</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>隐藏</source>
        <translation>Hide</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>Snipora</name>
    <message>
        <location filename="../app/main.cpp" line="+41"/>
        <source>Snipora运行中，请勿重复启动！</source>
        <translation>Snipora is already running.</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>Snipora 无法启动：%1</source>
        <translation>Snipora cannot start: %1</translation>
    </message>
</context>
<context>
    <name>TextServicesFlow</name>
    <message>
        <location filename="../services/textservicesflow.cpp" line="+98"/>
        <source>正在识别…</source>
        <translation>Recognizing…</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>正在翻译…</source>
        <translation>Translating…</translation>
    </message>
    <message>
        <location line="+51"/>
        <location filename="../services/textservicesflowlocal.cpp" line="+30"/>
        <source>识别结果</source>
        <translation>Recognized text</translation>
    </message>
    <message>
        <location line="+7"/>
        <location line="+11"/>
        <location line="+19"/>
        <location filename="../services/textservicesflowlocal.cpp" line="+34"/>
        <source>错误提示</source>
        <translation>Error</translation>
    </message>
    <message>
        <location line="-30"/>
        <source>识别过程出错，请重新操作！

原因：%1</source>
        <translation>Text recognition failed. Please try again.

Reason: %1</translation>
    </message>
    <message>
        <location line="+11"/>
        <source>翻译服务器认不出这段文字的语言，无法翻译。</source>
        <translation>The translation server could not tell the language of this text, so it cannot be translated.</translation>
    </message>
    <message>
        <location line="+13"/>
        <source>翻译结果</source>
        <translation>Translation</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>翻译过程出错，请重新操作！

原因：%1</source>
        <translation>Translation failed. Please try again.

Reason: %1</translation>
    </message>
    <message>
        <location filename="../services/textservicesflowlocal.cpp" line="-14"/>
        <source>上一次识别还没有完成，请等它结束或关闭此窗口后再试。</source>
        <translation>The previous recognition is still running. Wait for it to finish, or close its window, then try again.</translation>
    </message>
</context>
<context>
    <name>TextServicesGroup</name>
    <message>
        <location filename="../settings/textservicesgroup.cpp" line="+13"/>
        <source>🔤 文字识别与翻译</source>
        <translation>🔤 Text recognition and translation</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>本机识别</source>
        <translation>On this computer</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>识别服务器</source>
        <translation>Server</translation>
    </message>
    <message>
        <location line="+16"/>
        <source>Tesseract 语言代码，用“+”连接；每种语言需要安装对应的 tesseract-ocr-语言 软件包</source>
        <translation>Tesseract language codes joined with “+”; each language needs its tesseract-ocr-LANG package</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>识别引擎:</source>
        <translation>Engine:</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>识别语言:</source>
        <translation>Languages:</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>识别服务器:</source>
        <translation>Recognition server:</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>翻译服务器:</source>
        <translation>Translation server:</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>尚未配置翻译服务器：默认地址是本机的一个端口，本机任何用户都能抢先占用它。被其他用户占用时不发送任何内容，不能确认是您自己的程序时不发送翻译密钥。请填写您自己的翻译服务器。</source>
        <translation>No translation server is set up: the default address is a port on this computer that any user of it can take first. While another user holds it nothing is sent, and the key is sent only to a program known to be yours. Enter your own translation server.</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>翻译密钥:</source>
        <translation>Translation key:</translation>
    </message>
</context>
<context>
    <name>TrWebOcrAPI</name>
    <message>
        <location filename="../services/trwebocrapi.cpp" line="+31"/>
        <source>传入的图片为空</source>
        <translation>the image is empty</translation>
    </message>
    <message>
        <location line="+49"/>
        <source>网络错误: %1</source>
        <translation>Network error: %1</translation>
    </message>
</context>
<context>
    <name>WidthBox</name>
    <message>
        <location filename="../annotate/widthbox.cpp" line="+11"/>
        <source>选择画笔粗细</source>
        <translation>Pen width</translation>
    </message>
</context>
</TS>
