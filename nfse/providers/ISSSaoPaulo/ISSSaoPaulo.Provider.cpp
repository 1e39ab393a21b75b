#include "ISSSaoPaulo.Provider.hpp"

#include "ISSSaoPaulo.GravarXml.hpp"
#include "ISSSaoPaulo.LerXml.hpp"
#include "VexaDFe.hpp"
#include "VexaDFeSSL.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXConfiguracoes.hpp"
#include "VexaNFSeXConsts.hpp"
#include "VexaNFSeXConversao.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaNFSeXWebservicesResponse.hpp"
#include "VexaUtil.Base.hpp"
#include "VexaUtil.DateTime.hpp"
#include "VexaUtil.Strings.hpp"

namespace vexa {

namespace {

// The provider's line-break text in descriptions.
constexpr const char* kQuebraDeLinha = "|";

[[noreturn]] void Recusar(const std::string& ACampo, const std::string& AValor, const std::string& AMotivo) {
  throw EVexaNFSeException(ACampo + " " + AMotivo + ": [" + AValor + "]");
}

// AValor, which must have at most ALargura characters, zero-filled on the left.
std::string ComZeros(const std::string& ACampo, const std::string& AValor, int ALargura) {
  if (LengthNativeString(AValor) > ALargura)
    Recusar(ACampo, AValor, "com mais de " + std::to_string(ALargura) + " caracteres");
  return Poem_Zeros(AValor, ALargura);
}

// An amount in cents ("#0.00" reduced to its digits), 15 digits.
std::string Centavos(const std::string& ACampo, double AValor) {
  const std::string texto = FormatFloat("#0.00", AValor);
  if (AValor < 0 && OnlyNumber(texto).find_first_not_of('0') != std::string::npos)
    Recusar(ACampo, texto, "negativo");
  return ComZeros(ACampo, OnlyNumber(texto), 15);
}

// "S" stRetencao, "N" stNormal; no other value has a character.
std::string RetidoAssinatura(const std::string& ACampo, TnfseSituacaoTributaria AValor) {
  if (AValor == stRetencao) return "S";
  if (AValor == stNormal) return "N";
  Recusar(ACampo, std::to_string(static_cast<int>(AValor)), "sem código na assinatura");
}

// A document as the RPS carries it: "3" without digits; "1" for a CPF (up to 11
// digits, which the RPS writes zero-filled to 11) and "2" for a CNPJ (more than 11,
// zero-filled to 14); then the digits zero-filled to 14.
std::string Documento(const std::string& ACampo, const std::string& ADigitos) {
  const char indicador = ADigitos.empty() ? '3' : ADigitos.size() <= 11 ? '1' : '2';
  return indicador + ComZeros(ACampo, ADigitos, 14);
}

}  // namespace

void TVexaNFSeProviderISSSaoPaulo::Configuracao() {
  TVexaNFSeProviderProprio::Configuracao();
  TConfigGeral& g = GetConfigGeral();
  g.Identificador = "";
  g.QuebradeLinha = kQuebraDeLinha;
  GetConfigAssinar().AssinaturaAdicional = true;
  GetConfigAssinar().IncluirURI = false;
  SetXmlNameSpace(WebServiceDoAmbiente().NameSpace);
}

std::unique_ptr<TNFSeWClass> TVexaNFSeProviderISSSaoPaulo::CriarGeradorXml(TNFSe& ANFSe) {
  auto w = TNFSeWClass::Criar<TNFSeW_ISSSaoPaulo>(shared_from_this());
  w->NFSe = &ANFSe;
  return w;
}

std::unique_ptr<TNFSeRClass> TVexaNFSeProviderISSSaoPaulo::CriarLeitorXml(TNFSe& ANFSe) {
  auto r = TNFSeRClass::Criar<TNFSeR_ISSSaoPaulo>(shared_from_this());
  r->NFSe = &ANFSe;
  return r;
}

std::unique_ptr<TVexaNFSeXWebservice> TVexaNFSeProviderISSSaoPaulo::CriarServiceClient(TMetodo AMetodo) {
  ExigirURL(AMetodo);
  NaoImplementado(MetodoToStr(AMetodo));
}

// ---------------------------------------------------------------------------------------
// Signatures

std::string TVexaNFSeProviderISSSaoPaulo::TextoAssinaturaRps(const TNFSe& ANFSe) {
  const auto& v = ANFSe.Servico.Valores;
  const std::string inscricao =
      ComZeros("Inscrição Municipal do Prestador", Trim(ANFSe.Prestador.IdentificacaoPrestador.InscricaoMunicipal), 8);

  const std::string serie = Trim(ANFSe.IdentificacaoRps.Serie);
  if (LengthNativeString(serie) > 5) Recusar("Série do RPS", serie, "com mais de 5 caracteres");

  const std::string numero = ComZeros("Número do RPS", Trim(ANFSe.IdentificacaoRps.Numero), 12);

  const std::string tributacao = TipoTributacaoRPSToStr(ANFSe.TipoTributacaoRPS);
  if (tributacao.size() != 1)
    Recusar("Tributação do RPS", std::to_string(static_cast<int>(ANFSe.TipoTributacaoRPS)),
            "sem código na assinatura");

  std::string status;
  if (ANFSe.StatusRps == srNormal) status = "N";
  else if (ANFSe.StatusRps == srCancelado) status = "C";
  else Recusar("Status do RPS", std::to_string(static_cast<int>(ANFSe.StatusRps)), "sem código na assinatura");

  const std::string tomador = OnlyNumber(ANFSe.Tomador.IdentificacaoTomador.CpfCnpj);
  std::string texto = inscricao + PadRight(serie, 5) + numero + FormatDateTimeBr(ANFSe.DataEmissao, "yyyymmdd") +
                      tributacao + status + RetidoAssinatura("ISS Retido", v.IssRetido) +
                      Centavos("Valor dos Serviços", v.ValorServicos) +
                      Centavos("Valor das Deduções", v.ValorDeducoes) +
                      ComZeros("Código do Serviço", OnlyNumber(ANFSe.Servico.ItemListaServico), 5) +
                      Documento("CPF/CNPJ do Tomador", tomador);

  const std::string intermediario = OnlyNumber(ANFSe.Intermediario.Identificacao.CpfCnpj);
  if (!intermediario.empty())
    texto += Documento("CPF/CNPJ do Intermediário", intermediario) +
             RetidoAssinatura("ISS Retido do Intermediário", ANFSe.Intermediario.IssRetido);
  return texto;
}

std::string TVexaNFSeProviderISSSaoPaulo::TextoAssinaturaCancelamento(std::string_view InscMun,
                                                                     std::string_view NumeroNFSe) {
  return ComZeros("Inscrição Municipal do Emitente", OnlyNumber(InscMun), 8) +
         ComZeros("Número da NFSe", OnlyNumber(NumeroNFSe), 12);
}

std::string TVexaNFSeProviderISSSaoPaulo::AssinarTexto(const std::string& ATexto) {
  return Owner()->SSL().CalcHash(NativeStringToAnsi(ATexto), dgstSHA1, outBase64, true);
}

bool TVexaNFSeProviderISSSaoPaulo::AssinaturaAdicional(TNotaFiscal& Nota, TNFSeWebserviceResponse& Response) {
  std::string texto;
  try {
    texto = TextoAssinaturaRps(Nota.NFSe());
  } catch (const EVexaNFSeException& e) {
    AdicionarErro(Response, Cod801, std::string(Desc801) + e.what());
    return false;
  }
  Nota.NFSe().Assinatura = AssinarTexto(texto);
  return true;
}

std::string TVexaNFSeProviderISSSaoPaulo::AssinaturaCancelamento(const std::string& ANumeroNFSe,
                                                                 TNFSeWebserviceResponse& Response) {
  std::string texto;
  try {
    texto = TextoAssinaturaCancelamento(ConfiguracoesNFSeObrigatoria().Geral().Emitente().InscMun, ANumeroNFSe);
  } catch (const EVexaNFSeException& e) {
    AdicionarErro(Response, Cod801, std::string(Desc801) + e.what());
    return {};
  }
  return AssinarTexto(texto);
}

}  // namespace vexa
