// The program's settings file, quorvane.conf, read by the rules of an installation's
// catalogue: every line as written or the start-up stops, naming the file and the line.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "QuorvaneConfig.hpp"
#include "TestSupport.hpp"
#include "VexaBase.hpp"

namespace {

// The settings file as the installer's guide printed it whole before its national block
// moved out of it: an empty [PadraoNacional] at its end (line 25).
constexpr const char* kArquivoComSecaoNacionalVazia =
    "[BancoDados]\nUsuario=sa\nDriverODBC=FreeTDS\nCodificacao=UTF-8\n\n"
    "[ServidorHospedado]\nHost=\nIP=\nUsuario=\nSenha=\n\n"
    "[HTTPS]\nArquivoCA=\n\n"
    "[Schemas]\nValidar=S\n\n"
    "[FusoHorario]\nDeslocamento=\n\n"
    "[Bauhaus]\nHostHomologacao=api-nfse-homologacao.prefeituramoderna.com.br\n"
    "HostProducao=api-nfse-{cidade}-{uf}.prefeituramoderna.com.br\n\n"
    "[PadraoNacional]\nCSTPisCofins=\nBasePisCofins=\nPercentualTributosSN=\nPercentualTributosFederais=\n"
    "PercentualTributosEstaduais=\nPercentualTributosMunicipais=\n";

// The national block the guide prints for the installation to add.
constexpr const char* kBlocoNacional =
    "[PadraoNacional]\n; o CST do PIS/COFINS, 2 dígitos (01, 02, ..., 49, 99)\nCSTPisCofins=01\n"
    "; a coluna da nota que tem a base: ValorServicos ou BaseCalculo\nBasePisCofins=ValorServicos\n"
    "PercentualTributosSN=6,00\n";

struct TArquivo {
  testsupport::TempDir dir;
  std::string caminho = (dir / quorvane::kArquivoConfig).string();
  explicit TArquivo(const std::string& ATexto) {
    testsupport::WriteFile(caminho, ATexto);
    ::chmod(caminho.c_str(), 0600);
  }
  std::string Recusa() {
    return testsupport::MessageOf<vexa::Exception>([&] { quorvane::TQuorvaneConfig::Carregar(caminho); });
  }
};

}  // namespace

// A line the INI rules would drop or misread stops the start-up, naming the file and the
// line: a section or a key written twice (with the line where it was first), a code with a
// comment after it, a switch with anything but S or N (a comment in another form among
// them), a line that is no comment, heading nor key. A password is never quoted.
TEST(QuorvaneConfig, ALineThatCannotBeReadAsWrittenIsRefusedNamingIt) {
  const struct {
    const char* nome;
    std::string texto;
    std::string causa;
  } casos[] = {
      {"the whole file with an empty national section, and the national block after it",
       std::string(kArquivoComSecaoNacionalVazia) + "\n" + kBlocoNacional,
       "linha 33 (\"[PadraoNacional]\"): a seção [PadraoNacional] aparece de novo (ela começa na linha 25): cada seção "
       "aparece uma vez só; junte as linhas das duas"},
      {"a section twice, in other letters", "[Schemas]\nValidar=N\n\n[BancoDados]\nUsuario=sa\n[X]\n[schemas]\n",
       "linha 7 (\"[schemas]\"): a seção [schemas] aparece de novo (ela começa na linha 1): cada seção aparece uma vez "
       "só; junte as linhas das duas"},
      {"a key twice in its section", "[Schemas]\nValidar=N\n; sem validar\nvalidar=S\n",
       "linha 4 (\"validar=S\"): a chave validar aparece de novo na seção [Schemas] (ela está na linha 2): deixe uma "
       "só"},
      {"a password twice", "[ServidorHospedado]\nHost=banco\nSenha=segredo1\nSenha = segredo2\n",
       "linha 4 (\"Senha=********\"): a chave Senha aparece de novo na seção [ServidorHospedado] (ela está na linha 3): "
       "deixe uma só"},
      {"a comment after a switch", "[Schemas]\nValidar=N   ; não validar\n",
       "linha 2 (\"Validar=N   ; não validar\"): o valor da chave Validar da seção [Schemas] tem um comentário depois "
       "dele (\"; não validar\"): o \";\" só começa um comentário no começo da linha; ponha o comentário numa linha só "
       "dele, acima da chave, e deixe nela só o valor (\"N\")"},
      {"a comment of another form after a switch", "[Schemas]\nValidar=N # nao validar\n",
       "linha 2 (\"Validar=N # nao validar\"): a chave Validar da seção [Schemas] leva S (validar as mensagens contra "
       "os schemas) ou N (não validar), e nada depois do valor; um comentário fica numa linha só dele, que começa com "
       "\";\""},
      {"a switch with text after it", "[Schemas]\nValidar=S;x\n",
       "linha 2 (\"Validar=S;x\"): a chave Validar da seção [Schemas] leva S (validar as mensagens contra os schemas) "
       "ou N (não validar), e nada depois do valor; um comentário fica numa linha só dele, que começa com \";\""},
      {"a comment of another form on its own line", "[Schemas]\n# nao validar\nValidar=N\n",
       "linha 2 (\"# nao validar\"): a linha não é um cabeçalho de seção ([nome]), um comentário (começa com \";\") nem "
       "uma chave (nome=valor)"},
      {"a line of the password's section that is no key", "[ServidorHospedado]\nSenha=\nsegredo\n",
       "linha 3 (\"…\"): a linha não é um cabeçalho de seção ([nome]), um comentário (começa com \";\") nem uma chave "
       "(nome=valor)"},
      {"a key before the first section", "Validar=N\n[Schemas]\n",
       "linha 1 (\"Validar=N\"): a linha está antes da primeira seção ([nome])"},
      {"the national DPS's accents switch with a word", "[PadraoNacional]\nCSTPisCofins=01\nManterAcentos=sim\n",
       "linha 3 (\"ManterAcentos=sim\"): a chave ManterAcentos da seção [PadraoNacional] leva S (a DPS nacional leva "
       "os textos com os acentos) ou N (sem eles), e nada depois do valor; um comentário fica numa linha só dele, que "
       "começa com \";\""},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    TArquivo a(c.texto);
    EXPECT_EQ(a.Recusa(), "Não foi possível usar o arquivo de configuração " + a.caminho + ": " + c.causa +
                              ". Corrija o arquivo.");
  }
}

// What is read as written is taken: the national block added at the end of a file without
// the section, a password or a login with any text, a path, a switch in small letters, an
// empty file, a file with comments only.
TEST(QuorvaneConfig, WhatIsWrittenOnceIsTaken) {
  {
    const std::string semSecaoNacional = kArquivoComSecaoNacionalVazia;
    TArquivo a(semSecaoNacional.substr(0, semSecaoNacional.find("[PadraoNacional]")) + kBlocoNacional);
    const auto c = quorvane::TQuorvaneConfig::Carregar(a.caminho);
    EXPECT_EQ(c.CSTPisCofins, "01");
    EXPECT_EQ(c.BasePisCofins, "ValorServicos");
    EXPECT_EQ(c.PercentualTributosSN, "6,00");
    EXPECT_EQ(c.UsuarioBanco, "sa");
    EXPECT_TRUE(c.ValidarSchemas);
    EXPECT_FALSE(c.ManterAcentosNacional);
  }
  {
    TArquivo a(std::string(kBlocoNacional) + "ManterAcentos=s\n");
    EXPECT_TRUE(quorvane::TQuorvaneConfig::Carregar(a.caminho).ManterAcentosNacional);
  }
  {
    TArquivo a("[ServidorHospedado]\nUsuario=emissor ; loja 2\nSenha=a ;b\n[HTTPS]\nArquivoCA=certificados/icp ;2.pem\n"
               "[Schemas]\nValidar=n\n");
    const auto c = quorvane::TQuorvaneConfig::Carregar(a.caminho);
    EXPECT_EQ(c.UsuarioServidorHospedado, "emissor ; loja 2");
    EXPECT_EQ(c.SenhaServidorHospedado, "a ;b");
    EXPECT_EQ(c.ArquivoCA, "certificados/icp ;2.pem");
    EXPECT_FALSE(c.ValidarSchemas);
  }
  for (const char* texto : {"", "; nada ainda\n", "[Schemas]\nValidar=\n"}) {
    SCOPED_TRACE(texto);
    TArquivo a(texto);
    EXPECT_TRUE(quorvane::TQuorvaneConfig::Carregar(a.caminho).ValidarSchemas);
  }
}
