// Positions in clip space, texture coordinates in pixels of the texture.
attribute vec3 POSITION;
attribute vec2 TEXCOORD;
uniform vec2 g_mTexSize0;
varying vec2 vTex;
void main()
{
    gl_Position = vec4(POSITION, 1.0);
    vTex = TEXCOORD / g_mTexSize0;
}
