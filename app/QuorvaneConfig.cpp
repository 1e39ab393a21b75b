#include "QuorvaneConfig.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string_view>
#include <utility>

#include "QuorvaneTextoBanco.hpp"
#include "VexaBase.hpp"
#include "VexaIniFile.hpp"
#include "VexaUtil.DateTime.hpp"
#include "VexaUtil.FilesIO.hpp"
#include "VexaUtil.Strings.hpp"

namespace quorvane {

namespace {

// The keys whose value is a code or an address: a blank and a ';' in one can only be a
// comment written after the value, which an INI line does not have (its text is part of
// the value). Logins, passwords and paths may hold any text and are not judged.
constexpr std::pair<const char*, const char*> kChavesDeCodigo[] = {
    {"BancoDados", "DriverODBC"},        {"BancoDados", "Codificacao"},      {"ServidorHospedado", "Host"},
    {"ServidorHospedado", "IP"},         {"Bauhaus", "HostHomologacao"},     {"Bauhaus", "HostProducao"},
    {"Schemas", "Validar"},              {"FusoHorario", "Deslocamento"},    {"PadraoNacional", "CSTPisCofins"},
    {"PadraoNacional", "BasePisCofins"},       {"PadraoNacional", "PercentualTributosSN"},
    {"PadraoNacional", "PercentualTributosFederais"}, {"PadraoNacional", "PercentualTributosEstaduais"},
    {"PadraoNacional", "PercentualTributosMunicipais"},
};

// The number of the line of the text ATexto that gave ASecao's AChave, read as the INI
// object reads it (the first section of that name, its last line of that key); 0 when
// there is none.
int LinhaDaChave(std::string_view ATexto, std::string_view ASecao, std::string_view AChave) {
  int linha = 0, achada = 0;
  bool naSecao = false, secaoVista = false;
  while (!ATexto.empty()) {
    const size_t fim = ATexto.find_first_of("\r\n");
    const std::string l = vexa::Trim(ATexto.substr(0, fim));
    ATexto.remove_prefix(fim == std::string_view::npos ? ATexto.size()
                                                       : fim + (ATexto.compare(fim, 2, "\r\n") == 0 ? 2 : 1));
    ++linha;
    if (l.empty() || l[0] == ';') continue;
    if (l.front() == '[' && l.back() == ']') {
      const bool esta = vexa::SameText(vexa::Trim(l.substr(1, l.size() - 2)), ASecao);
      naSecao = esta && !secaoVista;
      secaoVista = secaoVista || esta;
      continue;
    }
    const size_t igual = l.find('=');
    if (naSecao && igual != std::string::npos && vexa::SameText(vexa::Trim(l.substr(0, igual)), AChave)) achada = linha;
  }
  return achada;
}

// Refuses a value of kChavesDeCodigo that holds a comment, naming the key, the file and the line.
void RecusarComentarios(const vexa::TMemIniFile& AIni, const std::string& AArquivo) {
  for (const auto& [secao, chave] : kChavesDeCodigo) {
    const std::string valor = AIni.ReadString(secao, chave, "");
    const size_t comentario = vexa::InicioDeComentarioNoValor(valor);
    if (comentario == std::string::npos) continue;
    std::string texto;
    vexa::TArquivoAberto arquivo(AArquivo);
    if (arquivo.Aberto() && arquivo.LerTudo(texto)) texto = vexa::DecodeTextFileBytes(texto);
    const int linha = LinhaDaChave(texto, secao, chave);
    throw vexa::Exception("Comentário no valor de [" + std::string(secao) + "] " + chave +
                          (linha > 0 ? " na linha " + std::to_string(linha) : std::string()) +
                          " do arquivo de configuração " + AArquivo + ": \"" + vexa::Trim(valor) +
                          "\". Num arquivo INI o \";\" só começa um comentário no começo da linha: ponha \"" +
                          vexa::Trim(valor.substr(comentario)) + "\" numa linha só dele, acima da chave, e deixe "
                          "nela só o valor (\"" + vexa::Trim(valor.substr(0, comentario)) + "\").");
  }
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
  vexa::TMemIniFile ini;
  ini.LoadFromFile(AArquivo);
  RecusarComentarios(ini, AArquivo);
  auto ler = [&](const char* sec, const char* key, const std::string& def) {
    return vexa::Trim(ini.ReadString(sec, key, def));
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
  c.SenhaServidorHospedado = ini.ReadString("ServidorHospedado", "Senha", "");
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
  c.ValidarSchemas = vexa::AnsiUpperCase(ler("Schemas", "Validar", "S")) != "N";
  c.CSTPisCofins = ler("PadraoNacional", "CSTPisCofins", "");
  c.BasePisCofins = ler("PadraoNacional", "BasePisCofins", "");
  c.PercentualTributosSN = ler("PadraoNacional", "PercentualTributosSN", "");
  c.PercentualTributosFederais = ler("PadraoNacional", "PercentualTributosFederais", "");
  c.PercentualTributosEstaduais = ler("PadraoNacional", "PercentualTributosEstaduais", "");
  c.PercentualTributosMunicipais = ler("PadraoNacional", "PercentualTributosMunicipais", "");
  return c;
}

std::string TQuorvaneConfig::CaminhoArquivoCA(const std::string& APastaPrograma) const {
  if (ArquivoCA.empty() || ArquivoCA.front() == '/') return ArquivoCA;
  return APastaPrograma + ArquivoCA;
}

}  // namespace quorvane
