// The geometric-correction mesh: picture coordinates and place in the output.
attribute vec3 POSITION;
attribute vec2 TEXCOORD;
attribute vec2 TEXCOORD1;
uniform mat4 g_mWorldViewProjection;
varying vec2 vTex;
varying vec2 vPlace;
void main()
{
    gl_Position = g_mWorldViewProjection * vec4(POSITION, 1.0);
    vTex = TEXCOORD;
    vPlace = TEXCOORD1;
}
