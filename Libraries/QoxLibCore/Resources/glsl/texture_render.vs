// Texture coordinates run from the top row (v = 0) down; OpenGL keeps a
// texture's top row last (pictures go up bottom row first, targets are
// drawn that way), so v is turned over before sampling.
attribute vec3 POSITION;
attribute vec2 TEXCOORD;
uniform mat4 g_mWorldViewProjection;
varying vec2 vTex;
void main()
{
    gl_Position = g_mWorldViewProjection * vec4(POSITION, 1.0);
    vTex = vec2(TEXCOORD.x, 1.0 - TEXCOORD.y);
}
