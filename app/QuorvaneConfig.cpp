#include "QuorvaneConfig.hpp"

#include <openssl/err.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "QuorvaneTextoBanco.hpp"
#include "VexaBase.hpp"
#include "VexaCatalogoIni.hpp"
#include "VexaUtil.DateTime.hpp"
#include "VexaUtil.FilesIO.hpp"
#include "VexaUtil.Strings.hpp"

namespace quorvane {

namespace {

// The sections of the file and their keys, in the order the installer's guide prints them.
struct TSecaoConfig {
  const char* Nome;
  std::vector<const char*> Chaves;
};
const std::vector<TSecaoConfig>& SecoesDaConfig() {
  static const std::vector<TSecaoConfig> secoes = {
      {"BancoDados", {"Usuario", "DriverODBC", "Codificacao"}},
      {"ServidorHospedado", {"Host", "IP", "Usuario", "Senha"}},
      {"HTTPS", {"ArquivoCA"}},
      {"Schemas", {"Validar"}},
      {"FusoHorario", {"Deslocamento"}},
      {"Bauhaus", {"HostHomologacao", "HostProducao"}},
      {"PadraoNacional",
       {"CSTPisCofins", "BasePisCofins", "PercentualTributosSN", "PercentualTributosFederais",
        "PercentualTributosEstaduais", "PercentualTributosMunicipais", "ManterAcentos"}},
  };
  return secoes;
}

// "A, B e C".
std::string Lista(const std::vector<std::string>& AItens) {
  std::string r;
  for (size_t i = 0; i < AItens.size(); ++i)
    r += (i == 0 ? "" : i + 1 == AItens.size() ? " e " : ", ") + AItens[i];
  return r;
}

// Empty when the file knows ASecao (AChave empty) or ASecao's AChave; else why its line is
// refused, naming what the file (or the section) has: the emitter does not guess what a
// misspelt line meant, and a setting it would not read is never taken in silence.
std::string Desconhecida(std::string_view ASecao, std::string_view AChave) {
  for (const TSecaoConfig& s : SecoesDaConfig()) {
    if (!vexa::SameText(ASecao, s.Nome)) continue;
    std::vector<std::string> chaves;
    for (const char* c : s.Chaves) {
      if (AChave.empty() || vexa::SameText(AChave, c)) return {};
      chaves.push_back(c);
    }
    return "o emissor não lê a chave " + std::string(AChave) + " na seção [" + s.Nome + "]: " +
           (chaves.size() == 1 ? "a chave dela é " : "as chaves dela são ") + Lista(chaves) +
           " (confira como ela se escreve, ou apague a linha)";
  }
  std::vector<std::string> secoes;
  for (const TSecaoConfig& s : SecoesDaConfig()) secoes.push_back("[" + std::string(s.Nome) + "]");
  return "o emissor não lê a seção [" + std::string(ASecao) + "]: as seções do arquivo são " + Lista(secoes) +
         " (confira como ela se escreve, ou apague a seção e as linhas dela)";
}

// quorvane.conf is read as an installation's catalogue is: the whole file, and every line
// the INI rules would drop or misread (a section or a key written twice, a comment after a
// code, a section or a key the emitter does not read) is told in one refusal that stops the
// start-up, naming the file and the lines. Logins, passwords and paths may hold any text; a
// password is never quoted.
vexa::TRegrasArquivoIni Regras(const std::string& AArquivo) {
  vexa::TRegrasArquivoIni r;
  r.Caminho = AArquivo;
  r.Nome = "arquivo de configuração";
  r.Conselho = "Corrija o arquivo.";
  r.ExemploDeSecoes = "como [BancoDados] ou [PadraoNacional]";
  r.TipoDoValor = [](std::string_view ASecao, std::string_view AChave) {
    const bool hospedado = vexa::SameText(ASecao, "ServidorHospedado");
    if (hospedado && (AChave.empty() || vexa::SameText(AChave, "Senha"))) return vexa::TValorIni::Segredo;
    if (vexa::SameText(AChave, "Usuario") || (vexa::SameText(ASecao, "HTTPS") && vexa::SameText(AChave, "ArquivoCA")))
      return vexa::TValorIni::Texto;
    return vexa::TValorIni::Codigo;
  };
  r.Desconhecida = Desconhecida;
  return r;
}

// Whether the file holds a certificate in PEM that the transport would trust (it loads the
// file the same way, into a trust store): a DER file, a key or a text hold none, and every
// exchange would then fail its TLS handshake.
bool TemCertificadoPem(const std::string& ACaminho) {
  std::unique_ptr<X509_STORE, decltype(&X509_STORE_free)> store(X509_STORE_new(), X509_STORE_free);
  const bool lido = store && X509_STORE_load_file(store.get(), ACaminho.c_str()) == 1;
  ERR_clear_error();
  if (!lido) return false;
  STACK_OF(X509_OBJECT)* objetos = X509_STORE_get0_objects(store.get());
  for (int i = 0; i < sk_X509_OBJECT_num(objetos); ++i)
    if (X509_OBJECT_get_type(sk_X509_OBJECT_value(objetos, i)) == X509_LU_X509) return true;
  return false;
}

// The folder of AArquivo, ending in '/'.
std::string PastaDe(const std::string& AArquivo) {
  const size_t barra = AArquivo.rfind('/');
  return barra == std::string::npos ? std::string() : AArquivo.substr(0, barra + 1);
}

}  // namespace

TQuorvaneConfig TQuorvaneConfig::Carregar(const std::string& AArquivo, bool AConferirArquivoCA) {
  TQuorvaneConfig c;
  struct stat st {};
  if (::stat(AArquivo.c_str(), &st) != 0) {
    if (errno == ENOENT) return c;
    throw vexa::Exception("Não foi possível ler o arquivo de configuração " + AArquivo + ": " + vexa::MotivoDoErroDoSistema(errno));
  }
  if ((st.st_mode & (S_IRWXG | S_IRWXO)) != 0)
    throw vexa::Exception("O arquivo de configuração " + AArquivo +
                          " pode conter senhas e deve ser acessível apenas pelo seu dono (chmod 600).");
  // Read whole, of 16 MB at most (a larger one is refused by its size, unread).
  const vexa::TRegrasArquivoIni regras = Regras(AArquivo);
  std::string bytes;
  if (!vexa::LerArquivoInstalador(AArquivo, regras, bytes)) return c;
  const auto ini = vexa::TCatalogoIni::LerArquivoIni(bytes, regras);
  c.Arquivo = ini;
  // The values that cannot be taken, told with the lines that cannot be read.
  std::vector<vexa::TFalhaIni> falhas;
  auto ler = [&](const char* sec, const char* key, const std::string& def) {
    return vexa::Trim(ini->ReadString(sec, key, def));
  };
  c.UsuarioBanco = ler("BancoDados", "Usuario", c.UsuarioBanco);
  if (c.UsuarioBanco.empty()) c.UsuarioBanco = "sa";
  c.DriverODBC = ler("BancoDados", "DriverODBC", c.DriverODBC);
  if (c.DriverODBC.empty()) c.DriverODBC = "FreeTDS";
  try {
    c.CodificacaoBanco = CodificacaoDoBanco(ler("BancoDados", "Codificacao", c.CodificacaoBanco));
  } catch (const vexa::Exception& e) {
    std::string causa = e.what();
    if (!causa.empty() && causa.back() == '.') causa.pop_back();
    falhas.push_back(ini->FalhaDoValor("BancoDados", "Codificacao", causa));
  }
  c.HostServidorHospedado = ler("ServidorHospedado", "Host", "");
  c.IPServidorHospedado = ler("ServidorHospedado", "IP", "");
  c.UsuarioServidorHospedado = ler("ServidorHospedado", "Usuario", "");
  c.SenhaServidorHospedado = ini->ReadString("ServidorHospedado", "Senha", "");
  c.BauhausHostHomologacao = ler("Bauhaus", "HostHomologacao", c.BauhausHostHomologacao);
  if (c.BauhausHostHomologacao.empty()) c.BauhausHostHomologacao = TQuorvaneConfig().BauhausHostHomologacao;
  c.BauhausHostProducao = ler("Bauhaus", "HostProducao", c.BauhausHostProducao);
  if (c.BauhausHostProducao.empty()) c.BauhausHostProducao = TQuorvaneConfig().BauhausHostProducao;
  c.ArquivoCA = ler("HTTPS", "ArquivoCA", "");
  if (AConferirArquivoCA) {
    const std::string motivo = c.MotivoArquivoCA(PastaDe(AArquivo));
    if (!motivo.empty()) falhas.push_back(ini->FalhaDoValor("HTTPS", "ArquivoCA", motivo));
  }
  c.DeslocamentoFusoHorario = ler("FusoHorario", "Deslocamento", "");
  if (!c.DeslocamentoFusoHorario.empty()) {
    vexa::TTimeZoneConf fuso;
    fuso.SetModoDeteccao(vexa::TTimeZoneModoDeteccao::tzManual);
    try {
      fuso.SetTimeZoneStr(c.DeslocamentoFusoHorario);
    } catch (const vexa::Exception& e) {
      std::string motivo = e.what();
      if (!motivo.empty() && motivo.back() == '.') motivo.pop_back();
      falhas.push_back(ini->FalhaDoValor("FusoHorario", "Deslocamento",
                                         "Deslocamento inválido em [FusoHorario]: \"" + c.DeslocamentoFusoHorario +
                                             "\". " + motivo));
    }
  }
  // A switch: S, N or empty (its default); anything else is told with what S and N mean.
  auto simOuNao = [&](const char* ASecao, const char* AChave, const char* APadrao, const char* ASim,
                      const char* ANao) {
    const std::string valor = vexa::AnsiUpperCase(ler(ASecao, AChave, APadrao));
    if (valor != "S" && valor != "N" && !valor.empty())
      falhas.push_back(ini->FalhaDoValor(ASecao, AChave,
                                         std::string("a chave ") + AChave + " da seção [" + ASecao + "] leva S (" +
                                             ASim + ") ou N (" + ANao +
                                             "), e nada depois do valor; um comentário fica numa linha só dele, "
                                             "que começa com \";\""));
    return valor;
  };
  c.ValidarSchemas =
      simOuNao("Schemas", "Validar", "S", "validar as mensagens contra os schemas", "não validar") != "N";
  c.CSTPisCofins = ler("PadraoNacional", "CSTPisCofins", "");
  c.BasePisCofins = ler("PadraoNacional", "BasePisCofins", "");
  c.PercentualTributosSN = ler("PadraoNacional", "PercentualTributosSN", "");
  c.PercentualTributosFederais = ler("PadraoNacional", "PercentualTributosFederais", "");
  c.PercentualTributosEstaduais = ler("PadraoNacional", "PercentualTributosEstaduais", "");
  c.PercentualTributosMunicipais = ler("PadraoNacional", "PercentualTributosMunicipais", "");
  c.ManterAcentosNacional = simOuNao("PadraoNacional", "ManterAcentos", "N",
                                     "a DPS nacional leva os textos com os acentos", "sem eles") == "S";
  ini->RecusarSeFalhas(std::move(falhas));
  return c;
}

std::string TQuorvaneConfig::CaminhoArquivoCA(const std::string& APastaPrograma) const {
  if (ArquivoCA.empty() || ArquivoCA.front() == '/') return ArquivoCA;
  return APastaPrograma + ArquivoCA;
}

std::string TQuorvaneConfig::MotivoArquivoCA(const std::string& APastaPrograma) const {
  if (ArquivoCA.empty()) return {};
  const std::string caminho = CaminhoArquivoCA(APastaPrograma);
  vexa::TArquivoAberto arquivo(caminho, true);  // a FIFO is not waited on
  std::string motivo;
  if (arquivo.Erro == ENOENT)
    motivo = "que não existe";
  else if (arquivo.Erro == EISDIR || (arquivo.Aberto() && S_ISDIR(arquivo.Stat.st_mode)))
    motivo = "que é uma pasta, não um arquivo";
  else if (!arquivo.Aberto())
    motivo = "que não pode ser lido (" + vexa::MotivoDoErroDoSistema(arquivo.Erro) + ")";
  else if (!S_ISREG(arquivo.Stat.st_mode))
    motivo = "que não é um arquivo comum";
  else if (!TemCertificadoPem(caminho))
    motivo = "que não tem nenhum certificado em PEM (\"-----BEGIN CERTIFICATE-----\"; um certificado em DER, "
             "\".cer\" do Windows, vira PEM com openssl x509 -inform DER -in ca.cer -out ca.pem)";
  if (motivo.empty()) return {};
  return "a chave ArquivoCA da seção [HTTPS] nomeia o arquivo " + caminho + ", " + motivo +
         "; ela leva o arquivo PEM das autoridades certificadoras em que o emissor confia além das do sistema (um "
         "caminho relativo é na pasta do programa), ou fica vazia";
}

}  // namespace quorvane
