#include "QuorvaneConfig.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string_view>

#include "QuorvaneTextoBanco.hpp"
#include "VexaBase.hpp"
#include "VexaCatalogoIni.hpp"
#include "VexaUtil.DateTime.hpp"
#include "VexaUtil.FilesIO.hpp"
#include "VexaUtil.Strings.hpp"

namespace quorvane {

namespace {

// quorvane.conf is read as an installation's catalogue is: a line the INI rules would drop
// or misread (a section or a key written twice, a comment after a code) stops the start-up,
// naming the file and the line. Logins, passwords and paths may hold any text; a password
// is never quoted.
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
  return r;
}

}  // namespace

TQuorvaneConfig TQuorvaneConfig::Carregar(const std::string& AArquivo) {
  TQuorvaneConfig c;
  struct stat st {};
  if (::stat(AArquivo.c_str(), &st) != 0) {
    if (errno == ENOENT) return c;
    throw vexa::Exception("Não foi possível ler o arquivo de configuração " + AArquivo + ": " + vexa::MotivoDoErroDoSistema(errno));
  }
  if ((st.st_mode & (S_IRWXG | S_IRWXO)) != 0)
    throw vexa::Exception("O arquivo de configuração " + AArquivo +
                          " pode conter senhas e deve ser acessível apenas pelo seu dono (chmod 600).");
  vexa::TArquivoAberto arquivo(AArquivo, true);  // a FIFO is not waited on
  const bool comum = arquivo.Aberto() && S_ISREG(arquivo.Stat.st_mode);
  std::string bytes;
  if (!comum || !arquivo.LerTudo(bytes))
    throw vexa::Exception("Não foi possível ler o arquivo de configuração " + AArquivo + ": " +
                          (arquivo.Aberto() && !comum ? std::string("não é um arquivo comum")
                                                      : vexa::MotivoDoErroDoSistema(arquivo.Erro)));
  const auto ini = vexa::TCatalogoIni::DoArquivoIni(bytes, Regras(AArquivo));
  c.Arquivo = ini;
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
    throw vexa::Exception(std::string(e.what()) + " (" + AArquivo + ")");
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
  c.DeslocamentoFusoHorario = ler("FusoHorario", "Deslocamento", "");
  if (!c.DeslocamentoFusoHorario.empty()) {
    vexa::TTimeZoneConf fuso;
    fuso.SetModoDeteccao(vexa::TTimeZoneModoDeteccao::tzManual);
    try {
      fuso.SetTimeZoneStr(c.DeslocamentoFusoHorario);
    } catch (const vexa::Exception& e) {
      throw vexa::Exception("Deslocamento inválido em [FusoHorario] do arquivo de configuração " + AArquivo + ": \"" +
                            c.DeslocamentoFusoHorario + "\". " + e.what());
    }
  }
  const std::string validar = vexa::AnsiUpperCase(ler("Schemas", "Validar", "S"));
  if (validar != "S" && validar != "N" && !validar.empty())
    ini->RecusarValor("Schemas", "Validar",
                      "a chave Validar da seção [Schemas] leva S (validar as mensagens contra os schemas) ou N (não "
                      "validar), e nada depois do valor; um comentário fica numa linha só dele, que começa com \";\"");
  c.ValidarSchemas = validar != "N";
  c.CSTPisCofins = ler("PadraoNacional", "CSTPisCofins", "");
  c.BasePisCofins = ler("PadraoNacional", "BasePisCofins", "");
  c.PercentualTributosSN = ler("PadraoNacional", "PercentualTributosSN", "");
  c.PercentualTributosFederais = ler("PadraoNacional", "PercentualTributosFederais", "");
  c.PercentualTributosEstaduais = ler("PadraoNacional", "PercentualTributosEstaduais", "");
  c.PercentualTributosMunicipais = ler("PadraoNacional", "PercentualTributosMunicipais", "");
  const std::string acentos = vexa::AnsiUpperCase(ler("PadraoNacional", "ManterAcentos", "N"));
  if (acentos != "S" && acentos != "N" && !acentos.empty())
    ini->RecusarValor("PadraoNacional", "ManterAcentos",
                      "a chave ManterAcentos da seção [PadraoNacional] leva S (a DPS nacional leva os textos com os "
                      "acentos) ou N (sem eles), e nada depois do valor; um comentário fica numa linha só dele, que "
                      "começa com \";\"");
  c.ManterAcentosNacional = acentos == "S";
  return c;
}

std::string TQuorvaneConfig::CaminhoArquivoCA(const std::string& APastaPrograma) const {
  if (ArquivoCA.empty() || ArquivoCA.front() == '/') return ArquivoCA;
  return APastaPrograma + ArquivoCA;
}

void TQuorvaneConfig::ConferirArquivoCA(const std::string& APastaPrograma) const {
  if (ArquivoCA.empty() || !Arquivo) return;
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
  if (motivo.empty()) return;
  Arquivo->RecusarValor("HTTPS", "ArquivoCA",
                        "a chave ArquivoCA da seção [HTTPS] nomeia o arquivo " + caminho + ", " + motivo +
                            "; ela leva o arquivo PEM das autoridades certificadoras em que o emissor confia além " +
                            "das do sistema (um caminho relativo é na pasta do programa), ou fica vazia");
}

}  // namespace quorvane
