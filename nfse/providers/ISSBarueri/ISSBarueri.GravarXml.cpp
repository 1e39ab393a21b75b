#include "ISSBarueri.GravarXml.hpp"

#include <cmath>

#include "VexaNFSeXClass.hpp"
#include "VexaUtil.DateTime.hpp"
#include "VexaUtil.Strings.hpp"

namespace vexa {

namespace {

// Line breaks of a value turned into ASubstituto (CR LF counts once).
std::string SemQuebras(std::string_view AValor, std::string_view ASubstituto) {
  std::string r = FastStringReplace(AValor, "\r\n", ASubstituto, rfReplaceAll);
  r = FastStringReplace(r, "\n", ASubstituto, rfReplaceAll);
  return FastStringReplace(r, "\r", ASubstituto, rfReplaceAll);
}

std::string Data(TDateTime AData) { return FormatDateTime("yyyymmdd", AData); }

}  // namespace

std::string TNFSeW_ISSBarueri::Texto(std::string_view AValor, int ALargura) {
  return PadRight(SemQuebras(AValor, " "), ALargura);
}

std::string TNFSeW_ISSBarueri::Numero(std::string_view ACampo, std::string_view AValor, int ALargura) {
  const std::string v = Trim(AValor);
  if (!v.empty() && !StrIsNumber(v))
    throw ECampoPMB002("Campo " + std::string(ACampo) + " não numérico: \"" + v + "\"");
  if (static_cast<int>(v.size()) > ALargura)
    throw ECampoPMB002("Campo " + std::string(ACampo) + " com mais de " + std::to_string(ALargura) +
                       " dígitos: " + v);
  return PadLeft(v, ALargura, U'0');
}

std::string TNFSeW_ISSBarueri::Valor(std::string_view ACampo, double AValor, int ALargura) {
  const long long centavos = std::llround(AValor * 100.0);
  if (centavos < 0)
    throw ECampoPMB002("Campo " + std::string(ACampo) + " negativo: " + std::to_string(centavos) + " centavos");
  return Numero(ACampo, std::to_string(centavos), ALargura);
}

std::vector<TNFSeW_ISSBarueri::TRetencao> TNFSeW_ISSBarueri::Retencoes(const TNFSe& ANFSe) {
  const TValores& v = ANFSe.Servico.Valores;
  std::vector<TRetencao> r;
  auto incluir = [&](const char* Codigo, TnfseSimNao Retido, double Valor) {
    if (Retido == snSim && Valor > 0) r.push_back({Codigo, Valor});
  };
  incluir("01", v.RetidoIr, v.ValorIr);
  incluir("02", v.RetidoPis, v.ValorPis);
  incluir("03", v.RetidoCofins, v.ValorCofins);
  incluir("04", v.RetidoCsll, v.ValorCsll);
  return r;
}

double TNFSeW_ISSBarueri::TotalRetencoes(const TNFSe& ANFSe) {
  long long centavos = 0;
  for (const TRetencao& r : Retencoes(ANFSe)) centavos += std::llround(r.Valor * 100.0);
  return static_cast<double>(centavos) / 100.0;
}

std::string TNFSeW_ISSBarueri::IdentificacaoRemessa(const TNFSe& ANFSe, TDateTime AAgora) {
  if (ANFSe.StatusRps == srCancelado) return FormatDateTime("yyyymmddzzz", AAgora);
  return ANFSe.IdentificacaoRemessa.empty() ? ANFSe.IdentificacaoRps.Numero : ANFSe.IdentificacaoRemessa;
}

std::string TNFSeW_ISSBarueri::Registro1(std::string_view AInscricaoMunicipal, std::string_view AIdentificacaoRemessa) {
  return "1" + Texto(AInscricaoMunicipal, 7) + "PMB002" +
         Numero("Identificação da Remessa", AIdentificacaoRemessa, 11);
}

std::string TNFSeW_ISSBarueri::Registro9(int ATotalLinhas, double ATotalServicos, double ATotalRetencoes) {
  return "9" + Texto(std::to_string(ATotalLinhas), 7) + Valor("Valor Total dos Serviços", ATotalServicos) +
         Valor("Valor Total das Retenções", ATotalRetencoes);
}

bool TNFSeW_ISSBarueri::GerarXml() {
  IniciarTexto("TNFSeW_ISSBarueri");
  GerarRegistroTipo2();
  GerarRegistroTipo3();
  return true;
}

void TNFSeW_ISSBarueri::GerarRegistroTipo2() {
  const TNFSe& n = *NFSe;
  const TDadosServico& s = n.Servico;
  const TEndereco& es = s.Endereco;
  const TDadosTomador& t = n.Tomador;
  const TEndereco& et = t.Endereco;
  const bool cancelado = n.StatusRps == srCancelado;

  std::string l;
  l.reserve(2048);
  l += "2";
  l += "RPS  ";
  l += Texto(n.IdentificacaoRps.Serie, 4);
  l += Texto("", 5);
  l += "000" + Numero("Número do RPS", n.IdentificacaoRps.Numero, 7);
  l += Data(n.DataEmissaoRps);
  l += "000000";  // the service takes the day only
  l += cancelado ? "C" : "E";
  l += Texto(cancelado ? n.CodigoCancelamento : "", 2);
  l += Texto(cancelado ? n.Numero : "", 7);
  l += Texto(cancelado ? n.SeriePrestacao : "", 5);
  l += Texto(cancelado ? Data(n.DataEmissao) : "", 8);
  l += Texto(cancelado ? n.MotivoCancelamento : "", 180);
  l += Texto(s.CodigoTributacaoMunicipio, 9);
  l += s.LocalPrestacao == lpForaMunicipio ? "2" : "1";
  l += s.PrestadoEmViasPublicas ? "1" : "2";
  l += Texto(es.Endereco, 75);
  l += Texto(es.Numero, 9);
  l += Texto(es.Complemento, 30);
  l += Texto(es.Bairro, 40);
  l += Texto(es.xMunicipio, 40);
  l += Texto(es.UF, 2);
  l += Texto(es.CEP, 8);
  const long long quantidade =
      s.ItemServico.Count() >= 2 ? static_cast<long long>(std::trunc(s.ItemServico.Items(0)->Quantidade)) : 1;
  l += Numero("Quantidade de Serviço", std::to_string(quantidade), 6);
  l += Valor("Valor do Serviço", s.Valores.ValorServicos);
  l += Texto("", 5);
  l += Valor("Valor Total das Retenções", TotalRetencoes(n));
  const std::string documento = OnlyNumber(t.IdentificacaoTomador.CpfCnpj);
  l += documento.size() > 10 ? "2" : "1";
  l += et.CodigoPais > 0 ? Numero("País do Tomador", std::to_string(et.CodigoPais), 3) : Texto("", 3);
  l += "2";
  l += documento.size() > 11 ? "2" : "1";
  l += PadLeft(documento, 14);
  l += Texto(t.RazaoSocial, 60);
  l += Texto(et.Endereco, 75);
  l += Texto(et.Numero, 9);
  l += Texto(et.Complemento, 30);
  l += Texto(et.Bairro, 40);
  l += Texto(et.xMunicipio, 40);
  l += Texto(et.UF, 2);
  l += Texto(et.CEP, 8);
  l += Texto(t.Contato.Email, 152);
  l += Texto("", 36);
  l += Texto(SemQuebras(TrocarQuebraDeLinha(s.Discriminacao), kQuebraDeLinha), 1000);
  ConteudoTxtLinhas.push_back(std::move(l));
}

void TNFSeW_ISSBarueri::GerarRegistroTipo3() {
  for (const TRetencao& r : Retencoes(*NFSe))
    ConteudoTxtLinhas.push_back(std::string("3") + r.Codigo + Valor("Outros Valores " + std::string(r.Codigo), r.Valor));
}

}  // namespace vexa
