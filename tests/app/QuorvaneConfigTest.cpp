// The program's settings file, quorvane.conf, read by the rules of an installation's
// catalogue: every line as written or the start-up stops, naming the file and the line.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "QuorvaneConfig.hpp"
#include "TestHttpsServer.hpp"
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
      {"a section twice, in other letters", "[Schemas]\nValidar=N\n\n[BancoDados]\nUsuario=sa\n[schemas]\n",
       "linha 6 (\"[schemas]\"): a seção [schemas] aparece de novo (ela começa na linha 1): cada seção aparece uma vez "
       "só; junte as linhas das duas"},
      {"a key twice in its section", "[Schemas]\nValidar=N\n; sem validar\nvalidar=S\n",
       "linha 4 (\"validar=S\"): a chave validar aparece de novo na seção [Schemas] (ela está na linha 2, com outro "
       "valor): deixe uma só, a do valor certo"},
      {"a password twice", "[ServidorHospedado]\nHost=banco\nSenha=segredo1\nSenha = segredo2\n",
       "linha 4 (\"Senha=********\"): a chave Senha aparece de novo na seção [ServidorHospedado] (ela está na linha 3, "
       "com outro valor): deixe uma só, a do valor certo"},
      {"a misspelt key", "[Schemas]\nValida=N\n",
       "linha 2 (\"Valida=N\"): o emissor não lê a chave Valida na seção [Schemas]: a chave dela é Validar (confira "
       "como ela se escreve, ou apague a linha)"},
      {"a misspelt section", "[Schema]\nValidar=N\n",
       "linha 1 (\"[Schema]\"): o emissor não lê a seção [Schema]: as seções do arquivo são [BancoDados], "
       "[ServidorHospedado], [HTTPS], [Schemas], [FusoHorario], [Bauhaus] e [PadraoNacional] (confira como ela se "
       "escreve, ou apague a seção e as linhas dela)"},
      {"a key of another section", "[BancoDados]\nUsuario=sa\nHost=banco\n",
       "linha 3 (\"Host=banco\"): o emissor não lê a chave Host na seção [BancoDados]: as chaves dela são Usuario, "
       "DriverODBC e Codificacao (confira como ela se escreve, ou apague a linha)"},
      {"an encoding that is none", "[BancoDados]\nCodificacao=LATIM\n",
       "linha 2 (\"Codificacao=LATIM\"): Codificação inválida em [BancoDados] Codificacao do arquivo de configuração: "
       "\"LATIM\" não é uma codificação conhecida. Use UTF-8 ou o nome de uma página de código de um byte, como "
       "WINDOWS-1252 ou ISO-8859-1"},
      {"an offset that is none", "[FusoHorario]\nDeslocamento=-3:00\n",
       "linha 2 (\"Deslocamento=-3:00\"): Deslocamento inválido em [FusoHorario]: \"-3:00\". Tamanho de TimeZone deve "
       "ser 6. Ex: -03:00"},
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

// A file with several faults is refused once, listing every one with its line, in the
// file's order; a key written twice says which of its lines holds a value. The file the
// installer's guide printed before (its national section empty) with the national block
// added at its end, and with the time zone's section added again as section 7 printed it:
// one run tells all there is to correct.
TEST(QuorvaneConfig, EveryFaultOfTheFileIsToldInOneRun) {
  const struct {
    const char* nome;
    std::string texto;
    std::string mensagem;  // after the file's name
  } casos[] = {
      {"the earlier guide's file with the national block added",
       std::string(kArquivoComSecaoNacionalVazia) + "\n" + kBlocoNacional,
       "4 linhas não podem ser usadas como estão escritas:\n"
       "- linha 33 (\"[PadraoNacional]\"): a seção [PadraoNacional] aparece de novo (ela começa na linha 25): cada "
       "seção aparece uma vez só; junte as linhas das duas;\n"
       "- linha 35 (\"CSTPisCofins=01\"): a chave CSTPisCofins aparece de novo na seção [PadraoNacional] (ela está na "
       "linha 26, vazia): deixe esta, que tem o valor, e apague a da linha 26;\n"
       "- linha 37 (\"BasePisCofins=ValorServicos\"): a chave BasePisCofins aparece de novo na seção [PadraoNacional] "
       "(ela está na linha 27, vazia): deixe esta, que tem o valor, e apague a da linha 27;\n"
       "- linha 38 (\"PercentualTributosSN=6,00\"): a chave PercentualTributosSN aparece de novo na seção "
       "[PadraoNacional] (ela está na linha 28, vazia): deixe esta, que tem o valor, e apague a da linha 28.\n"
       "Corrija o arquivo."},
      {"the earlier guide's file with the time zone's section added",
       std::string(kArquivoComSecaoNacionalVazia) + "\n[FusoHorario]\nDeslocamento=-04:00\n",
       "2 linhas não podem ser usadas como estão escritas:\n"
       "- linha 33 (\"[FusoHorario]\"): a seção [FusoHorario] aparece de novo (ela começa na linha 18): cada seção "
       "aparece uma vez só; junte as linhas das duas;\n"
       "- linha 34 (\"Deslocamento=-04:00\"): a chave Deslocamento aparece de novo na seção [FusoHorario] (ela está na "
       "linha 19, vazia): deixe esta, que tem o valor, e apague a da linha 19.\nCorrija o arquivo."},
      {"three faults of three kinds, and values that cannot be taken",
       "[Schema]\nValidar=N\n[BancoDados]\nCodificacao=LATIM\nDriverODBC=FreeTDS ; driver\n[PadraoNacional]\nManterAcentos=sim\n"
       "ManterAcentos=\n",
       "5 linhas não podem ser usadas como estão escritas:\n"
       "- linha 1 (\"[Schema]\"): o emissor não lê a seção [Schema]: as seções do arquivo são [BancoDados], "
       "[ServidorHospedado], [HTTPS], [Schemas], [FusoHorario], [Bauhaus] e [PadraoNacional] (confira como ela se "
       "escreve, ou apague a seção e as linhas dela);\n"
       "- linha 4 (\"Codificacao=LATIM\"): Codificação inválida em [BancoDados] Codificacao do arquivo de "
       "configuração: \"LATIM\" não é uma codificação conhecida. Use UTF-8 ou o nome de uma página de código de um "
       "byte, como WINDOWS-1252 ou ISO-8859-1;\n"
       "- linha 5 (\"DriverODBC=FreeTDS ; driver\"): o valor da chave DriverODBC da seção [BancoDados] tem um "
       "comentário depois dele (\"; driver\"): o \";\" só começa um comentário no começo da linha; ponha o "
       "comentário numa linha só dele, acima da chave, e deixe nela só o valor (\"FreeTDS\");\n"
       "- linha 7 (\"ManterAcentos=sim\"): a chave ManterAcentos da seção [PadraoNacional] leva S (a DPS nacional leva "
       "os textos com os acentos) ou N (sem eles), e nada depois do valor; um comentário fica numa linha só dele, que "
       "começa com \";\";\n"
       "- linha 8 (\"ManterAcentos=\"): a chave ManterAcentos aparece de novo na seção [PadraoNacional] (ela está na "
       "linha 7, com um valor): apague esta, que está vazia.\nCorrija o arquivo."},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    TArquivo a(c.texto);
    EXPECT_EQ(a.Recusa(), "Não foi possível usar o arquivo de configuração " + a.caminho + ": " + c.mensagem);
  }
}

// No refusal of the file quotes the value of a key named like a secret (Senha, Password,
// Chave...), in whatever section, in a misspelt one, before the first section, written
// twice or with a comment after it: the line is quoted with the value masked.
TEST(QuorvaneConfig, ARefusalNeverQuotesASecret) {
  const struct {
    const char* texto;
    const char* citacao;
  } casos[] = {
      {"[BancoDados]\nSenha=segredo1\n", "linha 2 (\"Senha=********\")"},
      {"[BancoDados]\nPassword = segredo1 ; x\n", "linha 2 (\"Password=********\")"},
      {"[ServidorHospedad]\nSenha=segredo1\n", "linha 1 (\"[ServidorHospedad]\")"},
      {"Senha=segredo1\n[BancoDados]\n", "linha 1 (\"Senha=********\")"},
      {"[HTTPS]\nChaveAcesso=segredo1\n", "linha 2 (\"ChaveAcesso=********\")"},
      {"[PadraoNacional]\nchave_api=segredo1\nchave_api=segredo1\n", "linha 3 (\"chave_api=********\")"},
      {"[ServidorHospedado]\nsenha=segredo0\nSENHA=segredo1\n", "linha 3 (\"SENHA=********\")"},
      {"[BancoDados]\nsenha segredo1\n", "linha 2 (\"…\")"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.texto);
    TArquivo a(c.texto);
    const std::string recusa = a.Recusa();
    EXPECT_EQ(recusa.find("segredo"), std::string::npos) << recusa;
    EXPECT_NE(recusa.find(c.citacao), std::string::npos) << recusa;
  }
}

// A settings file past 16 MB (a sparse one of 1 GB: a log written into it by mistake) is
// refused at once by its size, naming it, before anything is read.
TEST(QuorvaneConfig, AFileTooLargeIsRefusedByItsSizeUnread) {
  TArquivo a("[Schemas]\nValidar=N\n");
  std::filesystem::resize_file(a.caminho, uint64_t{1} << 30);
  EXPECT_EQ(a.Recusa(), "Não foi possível usar o arquivo de configuração " + a.caminho +
                            ": o arquivo tem 1073741824 bytes, e um arquivo de configuração tem no máximo 16777216 "
                            "(16 MB). Corrija o arquivo.");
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

// ArquivoCA naming a file that holds no certificate in PEM (a text, a DER certificate) is
// refused at the start naming the key and the file, with the file's other faults: every
// exchange would otherwise end in a TLS failure that names nothing of the settings. A PEM
// file of authorities is taken.
TEST(QuorvaneConfig, ACaFileWithoutAPemCertificateIsRefusedNamingTheKey) {
  TArquivo a("[HTTPS]\nArquivoCA=ca.txt\n[Schemas]\nValida=N\n");
  testsupport::WriteFile(a.dir / "ca.txt", "-----BEGIN PRIVATE KEY-----\nnao\n-----END PRIVATE KEY-----\n");
  const auto recusa = [&] {
    return testsupport::MessageOf<vexa::Exception>([&] { quorvane::TQuorvaneConfig::Carregar(a.caminho, true); });
  };
  EXPECT_EQ(recusa(), "Não foi possível usar o arquivo de configuração " + a.caminho +
                          ": 2 linhas não podem ser usadas como estão escritas:\n- linha 2 (\"ArquivoCA=ca.txt\"): a "
                          "chave ArquivoCA da seção [HTTPS] nomeia o arquivo " + (a.dir / "ca.txt").string() +
                          ", que não tem nenhum certificado em PEM (\"-----BEGIN CERTIFICATE-----\"; um certificado em "
                          "DER, \".cer\" do Windows, vira PEM com openssl x509 -inform DER -in ca.cer -out ca.pem); "
                          "ela leva o arquivo PEM das autoridades certificadoras em que o emissor confia além das do "
                          "sistema (um caminho relativo é na pasta do programa), ou fica vazia;\n- linha 4 "
                          "(\"Valida=N\"): o emissor não lê a chave Valida na seção [Schemas]: a chave dela é Validar "
                          "(confira como ela se escreve, ou apague a linha).\nCorrija o arquivo.");
  // Not looked at unless asked (the program asks at its start).
  EXPECT_NO_THROW(quorvane::TQuorvaneConfig::Carregar((a.dir / "outro.conf").string(), true));
  testsupport::WriteFile(a.caminho, "[HTTPS]\nArquivoCA=" + testsupport::TestPki::Get().CaCert.string() + "\n");
  EXPECT_NO_THROW(quorvane::TQuorvaneConfig::Carregar(a.caminho, true));
}
