attribute vec3 POSITION;
attribute vec2 TEXCOORD;
uniform mat4 g_mWorldViewProjection;
varying vec2 vTex;
void main()
{
    gl_Position = g_mWorldViewProjection * vec4(POSITION, 1.0);
    vTex = TEXCOORD;
}
