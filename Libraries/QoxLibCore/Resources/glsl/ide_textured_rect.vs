// Positions in clip space, texture coordinates in pixels of the texture.
// Texture coordinates run from the top row down; OpenGL keeps a texture's
// top row last, so v is turned over before sampling.
attribute vec3 POSITION;
attribute vec2 TEXCOORD;
uniform vec2 g_mTexSize0;
varying vec2 vTex;
void main()
{
    gl_Position = vec4(POSITION, 1.0);
    vTex = TEXCOORD / g_mTexSize0;
    vTex.y = 1.0 - vTex.y;
}
