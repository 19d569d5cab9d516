// Text and overlays: positions in pixels of the viewport, y upwards.
attribute vec3 POSITION;
attribute vec4 COLOR;
attribute vec2 TEXCOORD;
uniform vec4 g_vViewportDim;
varying vec4 vColor;
varying vec2 vTex;
void main()
{
    gl_Position = vec4(POSITION.x * g_vViewportDim.z * 2.0 - 1.0, POSITION.y * g_vViewportDim.w * 2.0 - 1.0, POSITION.z, 1.0);
    vColor = COLOR;
    vTex = vec2(TEXCOORD.x, 1.0 - TEXCOORD.y);
}
